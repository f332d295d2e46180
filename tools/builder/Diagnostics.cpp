/*
 * Keeps messages as finished lines of text, errors apart from warnings, with one mutex around each
 * access. The lists are handed out as copies made under the lock, so a caller can walk them while
 * other threads still report.
 */
#include "Diagnostics.h"

namespace builder {

void Diagnostics::error(const SourcePos& at, const std::string& what) {
    std::lock_guard lock(m_mutex);
    m_errors.push_back(at.text() + ": error: " + what);
}

void Diagnostics::warning(const SourcePos& at, const std::string& what) {
    std::lock_guard lock(m_mutex);
    m_warnings.push_back(at.text() + ": warning: " + what);
}

bool Diagnostics::hasErrors() const {
    std::lock_guard lock(m_mutex);
    return !m_errors.empty();
}

std::vector<std::string> Diagnostics::errors() const {
    std::lock_guard lock(m_mutex);
    return m_errors;
}

std::vector<std::string> Diagnostics::warnings() const {
    std::lock_guard lock(m_mutex);
    return m_warnings;
}

std::size_t Diagnostics::errorCount() const {
    std::lock_guard lock(m_mutex);
    return m_errors.size();
}

}  // namespace builder
