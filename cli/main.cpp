#include <exception>
#include <iostream>
#include <new>

#include "cli/HalynCli.h"

int main(int argc, char** argv) {
    // Whatever escapes ends as a failed job does, with its text and the
    // documented code, never as an abort.
    try {
        return HalynCli::Main(argc, argv, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        std::cerr << "ERROR: Out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "ERROR: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "ERROR: unexpected failure\n";
    }
    return HalynCli::kExitFailed;
}
