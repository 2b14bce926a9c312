#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

class HtmlElement;

// A small CSS selector matcher: a comma-separated list of selectors built
// from type ("div") or universal ("*") selectors, "#id", ".class",
// "[attr]" and "[attr=value]" (value quoted or a plain word), joined by the
// descendant (whitespace) and child (">") combinators. Type and attribute
// names match without regard to case, ids, classes and values exactly.
class CssSelector
{
public:
    // Throws std::invalid_argument for anything outside that grammar.
    explicit CssSelector(QStringView text);

    bool matches(const HtmlElement &element) const;

private:
    struct AttributeTest
    {
        QString name;
        std::optional<QString> value;
    };
    struct Compound
    {
        // Empty for "*" or no type at all.
        QString type;
        QList<QString> ids;
        QList<QString> classes;
        QList<AttributeTest> attributes;
        // How this compound relates to the one on its left.
        bool childOfPrevious = false;
    };
    using Complex = QList<Compound>;

    static bool matchesCompound(const Compound &compound, const HtmlElement &element);
    static bool matchesFrom(const Complex &complex, qsizetype index, const HtmlElement &element);

    QList<Complex> m_selectors;
};
