# Script mode helper of zn_embed_file: writes the bytes of IN as a C array named SYMBOL into OUT.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUT}.tmp
    "// Generated from ${IN}. Do not edit.\n"
    "extern \"C\" const unsigned char ${SYMBOL}[] = {\n    ${bytes}0x00};\n"
    "extern \"C\" const unsigned long ${SYMBOL}_size = ${size};\n")
file(RENAME ${OUT}.tmp ${OUT})
