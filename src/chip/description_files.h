// The chip description files: <chip>.INC in the program folder's USE_INC2 (or SPC_REQ) folder, which the
// assembler assembles when a chip is selected.
#pragma once

#include <string>
#include <vector>

// The description file of a chip: <program folder>USE_INC2/<name>.INC, else SPC_REQ/<name>.INC, each found
// without regard to case. Empty when neither exists (or the name is empty or holds a path separator).
std::string ChipFindDescriptionFile(const std::string& chipName);
// The chip files of USE_INC2 (names ending in ".INC" in any case), in the order the file system lists them.
std::vector<std::string> ChipListDescriptionFiles();
