#ifndef MESSAGEFILTER_H
#define MESSAGEFILTER_H

#include <QString>

// The toolkit's messages the program drops: known noise, by logging category
// and below critical. Everything else, fatal and critical messages above all,
// reaches Qt's own message handler and so standard error.
namespace MessageFilter {

// The rules that drop the noise, in QLoggingCategory::setFilterRules() syntax.
QString rules();

// Installs the rules. Those of QT_LOGGING_RULES and QT_LOGGING_CONF take
// precedence, so a user can still see what is dropped.
void install();

} // namespace MessageFilter

#endif // MESSAGEFILTER_H
