// The USB emulator's view of the selected chip, taken at every connect: the chip description and the chip model
// decide what the download and the stop analysis must do for this chip. The attributes that no description key sets
// keep their defaults.
#include "chip/chip_record.h"
#include "chip/register_model.h"
#include "ice/usbice/ice_usb_ice.h"

void IceUsbTakeChipAttributes()
{
    IceUsbChip& chip = g_IceUsb.chip;
    // The bits of PCH that hold PC bits are those the chip model lets the program write.
    chip.pcHighMask = static_cast<int>(g_ChipRegisterModel.romAddrHighMask);
    chip.bankMask = static_cast<int>(g_ChipRegisterModel.ramBankMask);
    // "ENABLE_ISP" and "ENABLE_ISP_YZ" (which sets the first too) let the target rewrite its own ROM.
    chip.targetRomWrites = ChipAttributes::ENABLE_ISP != 0 ? 1 : 0;
    chip.isQlfcta56 = g_CurrentChip.name == "QLFCTA56";
}
