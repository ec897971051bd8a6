/*
 * Decides from mouse moves and key presses when a view's tip appears, stays or goes. Each event
 * returns one step for the caller to carry out, and m_position carries the outcome to the next
 * event. The texts come from whichever source the shared slot holds.
 */
#include "editor/data_tips.h"

#include "platform/service_slot.h"

namespace {
ServiceSlot<DataTipSource, DataTipSource> g_tipSourceSlot;
}

DataTipSource* SetDataTipSource(DataTipSource* source) { return g_tipSourceSlot.Install(source); }
DataTipSource& DataTips() { return g_tipSourceSlot.Current(); }

DataTipState::Step DataTipState::MouseOver(const std::string& word, long long key, const std::string& path, int line)
{
    Step step;
    if (m_position == -2) {
        // The first move after a key press only lifts the suppression.
        m_position = -1;
    }
    if (word.empty()) {
        if (m_position >= 0) {
            m_position = -1;
            step.action = Action::Hide;
        }
        return step;
    }
    // The source is not asked again while the same word's tip shows; a word without a text is
    // asked about at each move.
    if (m_position == key)
        return step;
    std::string text = DataTips().HoverText(word, path, line);
    if (text.empty()) {
        if (m_position >= 0)
            step.action = Action::Hide;
        m_position = -1;
        return step;
    }
    m_position = key;
    step.action = Action::Show;
    step.text = std::move(text);
    return step;
}

DataTipState::Step DataTipState::KeyPressed()
{
    Step step;
    if (m_position >= 0)
        step.action = Action::Hide;
    m_position = -2;
    return step;
}
