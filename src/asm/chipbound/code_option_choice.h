// The logic of the Code Option dialog, without a display: which options get a slot, what each slot's label and
// drop-down list show, which entry is selected and whether the list may be changed, the collection of the user's
// choice into the option value (the option rules re-run after it), and the help tips. The window draws what this
// class says and passes the user's picks back to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Dialog templates by the number of visible options.
enum : int {
    kCodeOptionTemplateSmall = 1500,   // up to 8: two columns of four
    kCodeOptionTemplateMedium = 1502,  // 9 to 16: four columns of four
    kCodeOptionTemplateLarge = 1507,   // more: four columns of six
};
// Control ids: slot k's list and label.
constexpr int kCodeOptionListId = 1134;
constexpr int kCodeOptionLabelId = 1251;
constexpr int kCodeOptionOkId = 1400;
constexpr int kCodeOptionUpdateId = 1462;

class CodeOptionChoice {
public:
    struct Entry {
        std::string text;
        int position = 0;  // the value: the entry's place in the option's list, unnamed values counted
    };
    struct Slot {
        int option = -1;  // the real row, or R + virtual index; -1 for an empty slot
        std::string label;
        std::vector<Entry> entries;
        int selected = -1;  // the entry shown; -1 none
        bool shown = false;
        bool enabled = false;
    };

    // The virtual options plus the real rows that have a list and are not defined with the `_HIDE` form.
    static int VisibleOptionCount();
    static int TemplateFor(int visible);
    // Slots of a template; past 24 visible options every one of them gets a slot of its own, in further rows.
    static int SlotCountFor(int visible);
    static int ColumnsFor(int templateId) { return templateId == kCodeOptionTemplateSmall ? 2 : 4; }

    explicit CodeOptionChoice(int editable);

    // Layout and selection from the current option value, the virtual values and the rule results.
    void Refresh();
    // "Update Code Option": a read-only dialog becomes editable. False when it already was.
    bool MakeEditable();
    // The user picked an entry of a slot's list: the choice is collected, the rules run, and the slots refreshed.
    void Pick(int slot, int entry);
    // The choice of every slot into the option value (cleared first) and the virtual values, then the rules.
    void Collect();

    // The help text of a slot's list (its selected value, or the given entry) and of its label; empty: no tip.
    std::string ListTip(int slot, int entry = -1) const;
    std::string LabelTip(int slot) const;

    int editable() const { return m_editable; }
    int templateId() const { return m_templateId; }
    int visible() const { return m_visible; }
    const std::vector<Slot>& Slots() const { return m_slots; }

private:
    std::string HelpEntry(int option, uint32_t k) const;

    int m_editable;
    int m_visible;
    int m_templateId;
    std::vector<Slot> m_slots;
};
