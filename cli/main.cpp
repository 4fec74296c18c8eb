#include <iostream>

#include "cli/HalynCli.h"

int main(int argc, char** argv) {
    return HalynCli::Main(argc, argv, std::cout, std::cerr);
}
