// The E.V. board's view of the selected chip, taken at every identification of the board. Only the traits that a
// chip description key sets are taken here; the others keep the values they have (0 unless something else set
// them), since no description key carries them.
#include "chip/chip_record.h"
#include "ice/board/ice_ev_identify.h"

void IceEvTakeChipTraits()
{
    // "ENABLE_ISP" and "ENABLE_ISP_YZ" (which sets the first too) let the target rewrite its own ROM; the second
    // moves the mailbox's address bytes to 131/129.
    g_IceEv.chip.romWrites = ChipAttributes::ENABLE_ISP != 0 ? 1 : 0;
    g_IceEv.chip.altRomMailbox = ChipAttributes::ENABLE_ISP_YZ != 0 ? 1 : 0;
}
