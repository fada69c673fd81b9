/*
 * Cuts a filter text at each "|" into description and pattern pairs, then writes the pairs in a
 * dialog's form.
 */
#include "framework/dialogs/FilterText.h"

QStringList NameFiltersFromFilter(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // A last part without a partner is dropped: "A|*.a|B" gives one pair.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        result << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return result;
}

QString SystemFilterFromFilter(const QString& filter)
{
    QString result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        result += parts[i] + QChar(u'\0') + parts[i + 1] + QChar(u'\0');
    // An empty filter gives one NUL.
    return result + QChar(u'\0');
}
