// The directives that reserve or describe chip-specific words of the program: the rolling-code area that the
// production programmer fills with a serial number (described in NAME.INI beside the target), the two-word
// unique-code area near the top of ROM (NAME.UNI), the word that fills the unused ROM, and the code-option items
// of the source with the switch that keeps the Code Option dialog closed.
#pragma once

// `.ROLLING_CODE n` and `.ROLLING_CODE_FFFF n`: n words of 0x0000 (0xFFFF) at the location counter.
void AsmDirRollingCode();
void AsmDirRollingCodeFfff();
// `.UNIQUE_CODE n`: the two words of the unique code.
void AsmDirUniqueCode();
// `.FILL_SPACE value`: the word that fills the free ROM of an OTP chip.
void AsmDirFillSpace();
// `.Code_Option <option> <value>` inside the source's code-option block.
void AsmDirCodeOption();
// `.NO_CODE_OPTION_WINDOW`: no Code Option dialog for this build.
void AsmDirNoCodeOptionWindow();
// One Build-pane line for every option the chip defines: its name and its value names joined by "/".
void AsmListCodeOptions();
