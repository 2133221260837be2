#pragma once
#include <QList>
#include <QString>
#include <QWidget>

class QShortcut;

namespace zorva {

// Tab container of the era's tabbed dialogs: captioned tabs in rows of a
// fixed count, each tab with a page of its own controls. A page covers the
// whole container, tab strip included, so its controls are placed relative
// to the container's top-left corner. The row holding the selected tab lies
// next to the page, as in the host's multi-row tab controls. An access letter
// shared by several tabs selects the next of them on each press.
class TabContainer : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Tab READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)
public:
    explicit TabContainer(QWidget* parent = nullptr);

    // Adds a tab; the returned page is the parent for its controls.
    QWidget* addTab(const QString& caption);
    QWidget* page(int index) const { return m_tabs.value(index).page; }
    int count() const { return int(m_tabs.size()); }
    QString caption(int index) const { return m_tabs.value(index).caption; }

    void setTabsPerRow(int n);
    int tabsPerRow() const { return m_perRow; }
    int rows() const;
    void setTabHeight(int pixels);
    int tabHeight() const { return m_tabHeight; }

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);

    // Where a tab is drawn now, in the container's pixels (the selected one
    // stands out a little beyond its slot).
    QRect tabRect(int index) const;
    int tabAt(QPoint p) const;
    // The row a tab is shown in, 0 the top one.
    int shownRow(int index) const;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    bool event(QEvent*) override;

private:
    struct Tab {
        QString caption;
        QWidget* page = nullptr;
    };
    QRect slotRect(int index) const;
    void mnemonic(QChar letter);
    void rebuildShortcuts();
    void step(int by);

    QList<Tab> m_tabs;
    QList<QShortcut*> m_shortcuts;
    int m_perRow = 1;
    int m_tabHeight = 20;
    int m_current = -1;
};

// Himetric (0.01 mm), as tab heights are declared, to twips.
constexpr int himetricToTwips(int himetric) { return (himetric * 1440 + 1270) / 2540; }

} // namespace zorva
