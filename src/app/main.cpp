#include <cstdio>

#include "chip/program_image.h"

int main(int argc, char** argv)
{
    if (!ImgAllocateImage()) {
        std::fprintf(stderr, "k7asm: cannot reserve the program image (%zu bytes)\n", kProgramImageSize);
        return 1;
    }
    (void)argc;
    (void)argv;
    std::fprintf(stderr, "usage: k7asm /a file.asm\n");
    return 2;
}
