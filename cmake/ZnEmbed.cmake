# zn_embed_file(<out_cpp> <symbol> <file>)
# Generates, at build time, a C++ file defining
#   extern "C" const unsigned char <symbol>[];  and  extern "C" const unsigned long <symbol>_size;
# with the bytes of <file> (followed by one 0 byte that <symbol>_size does not count).
set(ZN_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ZnEmbedScript.cmake)
function(zn_embed_file out_cpp symbol file)
    add_custom_command(
        OUTPUT ${out_cpp}
        COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out_cpp} -DSYMBOL=${symbol} -P ${ZN_EMBED_SCRIPT}
        DEPENDS ${file} ${ZN_EMBED_SCRIPT}
        COMMENT "Embedding ${file}"
        VERBATIM)
endfunction()

# zn_pack_assets(<target> <source_dir>)
# Runs the asset packer over <source_dir> and builds the table into the object library <target>.
# The packer's depfile names every file and folder it read, so the table is packed again when
# any file under <source_dir> changes, appears or disappears.
function(zn_pack_assets target source_dir)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target})
    file(MAKE_DIRECTORY ${out})
    add_custom_command(
        OUTPUT ${out}/assets_table.cpp ${out}/assets_blob.S ${out}/assets.bin
        COMMAND zn_asset_packer ${source_dir} ${out} --quality ${ZN_ASSET_QUALITY}
        DEPENDS zn_asset_packer
        DEPFILE ${out}/assets.d
        COMMENT "Packing the interface assets from ${source_dir}"
        VERBATIM)
    set_source_files_properties(${out}/assets_blob.S PROPERTIES OBJECT_DEPENDS ${out}/assets.bin)
    add_library(${target} OBJECT ${out}/assets_table.cpp ${out}/assets_blob.S)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
endfunction()
