// Unpacks one CD image into a folder, as the start-up does: the program the unpack benchmark times
// beside xorriso and a plain copy.
//     unpack_image IMAGE DEST_FOLDER
#include <cstdio>
#include <string>

#include "disc/DiscImage.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: unpack_image IMAGE DEST_FOLDER\n");
        return 2;
    }
    return tovrank::extractDiscImage(argv[1], argv[2]) ? 0 : 1;
}
