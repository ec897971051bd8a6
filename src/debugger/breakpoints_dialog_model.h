// The Breakpoints dialog's logic without a window: the list of rows in their texts, the selected row's type,
// count and the two checks with the rules that enable them, and the dialog's commands. The dialog shows what the
// state says and hands each user action to the model.
#pragma once

#include <string>
#include <vector>

struct BreakpointsDialogState {
    int selection = -1;  // list position, -1 none
    int typeIndex = 0;   // 0 "Single Break", 1 "Count Trigger"
    bool countVisible = false;
    std::string countText;
    bool enableEnabled = false, enableChecked = false;
    bool useHwEnabled = false, useHwChecked = false;
    bool removeEnabled = false, editCodeEnabled = false, removeAllEnabled = false;
};

class CBreakpointsDlgModel {
public:
    // Fills the list, selects item 0 and applies the selection.
    void Init();
    const std::vector<std::string>& Items() const { return m_items; }
    const BreakpointsDialogState& State() const { return m_state; }
    // The table row at a list position; -1 when none.
    int RowAt(int position) const;

    void Select(int position);
    void ChooseType(int type);
    void SetEnable(bool checked);
    void SetUseHw(bool checked);
    void EditCount(const std::string& text);
    void Remove();
    void RemoveAll();
    // The selected row's file and line (Edit Code); false when nothing is selected.
    bool EditCode(std::string* path, int* line) const;

    // "+S {MAIN.ASM} .12" or "-H {MAIN.ASM} .12 count 2".
    static std::string ItemText(int row);

private:
    void Fill();
    void ApplySelection();
    void ApplyType(int type);
    void ApplyCheckMode(int row);
    int SelectedRow() const { return RowAt(m_state.selection); }

    std::vector<std::string> m_items;
    std::vector<int> m_rows;  // list position -> table row
    BreakpointsDialogState m_state;
};
