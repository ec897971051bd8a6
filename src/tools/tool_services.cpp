/*
 * Holds the current provider of the tools' dialogs and implements the scripted provider used while
 * no other is installed. A scripted dialog first records what it was asked and then takes the
 * front entry of its reply queue, so requests are on record even when the answer is a cancel.
 * Replies are consumed in call order, and both browse dialogs draw on the same queue.
 */
#include "tools/tool_services.h"

namespace {

HeadlessToolUi g_headless;
// Never null, since SetToolUiServices turns nullptr into the headless object; ToolUi relies on
// that. The pointer does not own what it points to.
ToolUiServices* g_services = &g_headless;

template <class Queue>
auto TakeFront(Queue& queue) -> std::optional<typename Queue::value_type>
{
    if (queue.empty())
        return std::nullopt;
    auto value = queue.front();
    queue.pop_front();
    return value;
}

}  // namespace

int HeadlessToolUi::BrowseFile(const std::string& title, const std::string& filter, std::string& path)
{
    browsed.push_back(Browse{title, filter, path});
    const auto reply = TakeFront(browseReplies);
    // The outer optional is empty when the script has run out, the inner one when it says Cancel;
    // both leave path unchanged.
    if (!reply || !*reply)
        return 0;
    path = **reply;
    return 1;
}

int HeadlessToolUi::BrowseFileLabelled(const std::string& title, const std::string&, const std::string&,
                                       const std::string& filter, std::string& path)
{
    browsed.push_back(Browse{title, filter, path});
    const auto reply = TakeFront(browseReplies);
    if (!reply || !*reply)
        return 0;
    if ((*reply)->empty())
        return kBrowseSecond;
    path = **reply;
    return 1;
}

int HeadlessToolUi::PromptSaveFile(int templateId, std::string& path)
{
    saveTemplates.push_back(templateId);
    saveOffers.push_back(path);
    const auto reply = TakeFront(saveReplies);
    if (!reply || !*reply)
        return 0;
    if (!(*reply)->empty())
        path = **reply;
    return 1;
}

int HeadlessToolUi::ChooseTestCode(const std::string& info, int availableMask)
{
    choiceTexts.push_back(info);
    choiceMasks.push_back(availableMask);
    return TakeFront(choiceReplies).value_or(kTestChoiceMask);
}

int HeadlessToolUi::AskString(const std::string& caption, std::string& text)
{
    stringCaptions.push_back(caption);
    stringOffers.push_back(text);
    const auto reply = TakeFront(stringReplies);
    if (!reply || !*reply)
        return 0;
    text = **reply;
    return 1;
}

ToolUiServices* SetToolUiServices(ToolUiServices* services)
{
    ToolUiServices* before = g_services;
    g_services = services ? services : &g_headless;
    return before;
}

ToolUiServices& ToolUi()
{
    return *g_services;
}
