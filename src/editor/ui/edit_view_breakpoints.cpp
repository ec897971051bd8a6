// The editor view's breakpoint key (F9): the caret line's breakpoint set or removed in the debugger's table, the
// line's marker byte following it, and the two refusals.
#include <iterator>

#include "editor/edit_document.h"
#include "editor/line_markers.h"
#include "platform/edit_debug_hooks.h"
#include "platform/message_box.h"
#include "editor/ui/edit_view.h"

namespace {

constexpr const char* kBreakpointCaption = "Quelt Tools";

}  // namespace

void CMEditView::ToggleBreakpoint()
{
    if (!m_doc)
        return;
    CLineList& lines = m_doc->lines();
    const int caret = m_model.Caret().line;
    if (caret < 0 || caret >= static_cast<int>(lines.size()))
        return;
    LineRecord& line = *std::next(lines.begin(), caret);
    int entry = EditQueryMarker(line, kLocationBreakpoint);
    const MarkerByte byte = EditMarkerByteOf(kLocationBreakpoint);
    switch (g_EditDebuggerHooks.toggleBreakpoint(m_doc->path(), caret + 1, &entry, m_doc->IsModified() ? 1 : 0)) {
    case kToggleSet: EditSetMarkerByte(line, static_cast<uint32_t>(entry), byte.mask, byte.shift); break;
    case kToggleRemoved: EditSetMarkerByte(line, 0, byte.mask, byte.shift); break;
    case kToggleFull:
        AppMessageBoxCaption("Too much breakpoints !!!", kBreakpointCaption, kMbIconWarning);
        break;
    case kToggleNoCode: AppMessageBoxCaption("Can't break here !!!", kBreakpointCaption, kMbIconWarning); break;
    default: break;
    }
    RepaintMargin();
}
