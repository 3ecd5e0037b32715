// zephyrnest: the desktop host.
#include "main/host.hpp"

int main(int argc, char** argv) { return zn::run_host(argc, argv); }
