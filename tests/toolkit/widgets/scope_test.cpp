/*
 * Checks the lookup of a scope from a widget: it begins at the widget itself, climbs through the
 * parents and yields the nearest match or null. A scope is either an object attached to a widget
 * or a widget of the wanted type.
 */
#include "toolkit/widgets/scope.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QWidget>

namespace {

class ThemeScope : public QObject
{
public:
    explicit ThemeScope(QString name)
        : name(std::move(name))
    { }
    QString name;
};

// Declares no Q_OBJECT, so its meta-object is that of QWidget and only the C++ type tells a panel
// apart.
class PanelWidget : public QWidget
{
public:
    using QWidget::QWidget;
};

ThemeScope *attach(QWidget *host, const QString &name)
{
    auto *scope = new ThemeScope(name);
    attachScope(host, scope);
    return scope;
}

} // namespace

// root (scope "root")
//   outer (scope "outer")
//     sibling (scope "sibling")
//     branch
//       leaf
TEST(ScopeTest, findsTheNearestAncestorsScopeAndIgnoresSiblings)
{
    QWidget root;
    attach(&root, "root");
    auto *outer = new QWidget(&root);
    attach(outer, "outer");
    auto *sibling = new QWidget(outer);
    attach(sibling, "sibling");
    auto *branch = new QWidget(outer);
    auto *leaf = new QWidget(branch);

    // Stops the test here on null, which the next line would dereference.
    ASSERT_NE(findScope<ThemeScope>(leaf), nullptr);
    // Neither the leaf nor its branch has a scope, so the search climbs to "outer" and never looks
    // into the sibling.
    EXPECT_EQ(findScope<ThemeScope>(leaf)->name, "outer");
    EXPECT_EQ(findScope<ThemeScope>(sibling)->name, "sibling");
    EXPECT_EQ(findScope<ThemeScope>(&root)->name, "root");
}

TEST(ScopeTest, aWidgetScopeIsFoundFromInsideButNotFromBesideIt)
{
    QWidget root;
    auto *outerPanel = new PanelWidget(&root);
    auto *innerPanel = new PanelWidget(outerPanel);
    auto *inside = new QWidget(innerPanel);
    auto *beside = new QWidget(outerPanel);

    EXPECT_EQ(findScope<PanelWidget>(inside), innerPanel);
    EXPECT_EQ(findScope<PanelWidget>(innerPanel), innerPanel);
    EXPECT_EQ(findScope<PanelWidget>(beside), outerPanel);
    EXPECT_EQ(findScope<PanelWidget>(&root), nullptr);
}

TEST(ScopeTest, lookupCrossesIntoTheParentOfAWindow)
{
    QWidget main;
    attach(&main, "main");
    QDialog dialog(&main);
    auto *field = new QWidget(&dialog);

    // The dialog is a window of its own but still has a parent, so the climb must not end at
    // window borders.
    ASSERT_TRUE(dialog.isWindow());
    ASSERT_NE(findScope<ThemeScope>(field), nullptr);
    EXPECT_EQ(findScope<ThemeScope>(field)->name, "main");
}

TEST(ScopeTest, aWidgetOutsideAnyTreeFindsNothing)
{
    QWidget lone;
    EXPECT_EQ(findScope<ThemeScope>(&lone), nullptr);
    EXPECT_EQ(findScope<ThemeScope>(nullptr), nullptr);
}
