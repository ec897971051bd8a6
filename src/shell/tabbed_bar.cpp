// The tabbed bar (pages behind tabs at the bottom, each with the callback that keeps its state in the layout
// archive), the view bar (one view) and the page that stands in for a view not built yet.
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/ui/text_codec.h"
#include "shell/dock_bars.h"

// ---- tabbed bar -------------------------------------------------------------------------------------------------

CTabbedBar::CTabbedBar(const QString& caption, int id, int flags, QMainWindow& frame)
    : CSizingControlBar(caption, id, frame), m_flags(flags)
{
    m_tabs = new QTabWidget;
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setDocumentMode(true);
    if (flags & (kTabbedImages338 | kTabbedImages339))
        m_tabs->setIconSize(QSize(16, 16));
    if (flags & kTabbedCallBox) {
        // The call-stack box above the tabs, with its label.
        auto* body = new QWidget(this);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(4, 1, 2, 0);
        line->addWidget(new QLabel("Call:", body));
        m_box = new QComboBox(body);
        m_box->setEditable(false);
        line->addWidget(m_box, 1);
        column->addLayout(line);
        column->addWidget(m_tabs, 1);
        setWidget(body);
    } else {
        setWidget(m_tabs);
    }
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int page) { TabChanged(page); });
    m_tabs->tabBar()->setContextMenuPolicy(Qt::DefaultContextMenu);
}

QWidget* CTabbedBar::AddPage(const std::string& name, QWidget* view, PageStateFn state)
{
    if (!view)
        return nullptr;
    m_pages.push_back(PageRecord{view, std::move(state), true, name.substr(0, 31)});
    const int tab = ShownPageCount() - 1;
    const QSignalBlocker quiet(m_tabs);
    m_tabs->insertTab(tab, view, UiText(m_pages.back().name));
    if (m_flags & (kTabbedImages338 | kTabbedImages339)) {
        // The tab images: a small sheet per page, darker for each later one.
        QPixmap image(16, 16);
        image.fill(QColor::fromHsv((tab * 70) % 360, 120, 200));
        m_tabs->setTabIcon(tab, QIcon(image));
    }
    if (tab == 0)
        m_current = 0;
    return view;
}

int CTabbedBar::ShownPageCount() const
{
    int n = 0;
    for (const PageRecord& p : m_pages)
        n += p.shown ? 1 : 0;
    return n;
}

void CTabbedBar::SelectPage(int page)
{
    if (page == -1 || page == m_current || page < 0 || page >= m_tabs->count())
        return;
    m_tabs->setCurrentIndex(page);
}

void CTabbedBar::TabChanged(int page)
{
    if (page < 0 || page == m_current)
        return;
    m_current = page;
    if (m_pageChanged)
        m_pageChanged(page);
}

QWidget* CTabbedBar::GetPageView(int page) const
{
    if (page < 0 || page >= m_tabs->count())
        return nullptr;
    return m_tabs->widget(page);
}

void CTabbedBar::HidePageTab(int tabPos, int record)
{
    if (record < 0 || record >= PageCount() || !m_pages[static_cast<std::size_t>(record)].shown)
        return;
    if (tabPos < 0 || tabPos >= m_tabs->count() || m_tabs->widget(tabPos) != m_pages[static_cast<std::size_t>(record)].view)
        return;
    if (tabPos == m_current && tabPos != 0)
        SelectPage(0);
    {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->removeTab(tabPos);
        m_pages[static_cast<std::size_t>(record)].view->hide();
        m_pages[static_cast<std::size_t>(record)].shown = false;
        // The page after it moves back by one; the removed current page 0 leaves the page now at 0 in front.
        if (m_current > tabPos)
            --m_current;
        else if (m_current == tabPos)
            m_current = 0;
        if (m_tabs->count() > 0)
            m_tabs->setCurrentIndex(m_current);
    }
}

void CTabbedBar::ShowPageTab(int tabPos, int record)
{
    if (record < 0 || record >= PageCount() || m_pages[static_cast<std::size_t>(record)].shown)
        return;
    tabPos = std::clamp(tabPos, 0, static_cast<int>(m_tabs->count()));
    const QSignalBlocker quiet(m_tabs);
    PageRecord& p = m_pages[static_cast<std::size_t>(record)];
    m_tabs->insertTab(tabPos, p.view, UiText(p.name));
    p.shown = true;
    if (m_current >= tabPos && m_tabs->count() > 1)
        ++m_current;
    m_tabs->setCurrentIndex(m_current);
}

int CTabbedBar::SerializeExtraState(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(m_current);
    } else {
        std::int32_t page = 0;
        ar >> page;
        // A page below 0 is refused as one beyond the tabs is.
        if (page < 0 || page >= ShownPageCount())
            return 0;
        SelectPage(page);
    }
    for (PageRecord& p : m_pages) {
        if (!p.state)
            continue;
        // The views that the bar makes have the id 0.
        if (ar.IsStoring()) {
            ar << std::int32_t{0};
        } else {
            std::int32_t id = 0;
            ar >> id;
            if (id != 0)
                return 0;
        }
        if (!p.state(p.view, ar))
            return 0;
    }
    return 1;
}

// ---- view bar ---------------------------------------------------------------------------------------------------

CViewBar::CViewBar(const QString& caption, int id, QWidget* view, PageStateFn state, QMainWindow& frame)
    : CSizingControlBar(caption, id, frame), m_view(view), m_state(std::move(state))
{
    setWidget(view);
}

int CViewBar::SerializeExtraState(Archive& ar)
{
    return m_state ? m_state(m_view, ar) : 1;
}
