#pragma once

#include <QObject>
#include <QString>
#include <gtest/gtest.h>
#include <stdexcept>

namespace zepa::testing {

// A window's control by its object name, as a test reaches it: the names are the contract,
// not the class's members.
template <class T> T& child(const QObject& window, const QString& name) {
    T* found = window.findChild<T*>(name);
    if (!found)
        throw std::logic_error("no child named " + name.toStdString() + " in " +
                               window.objectName().toStdString());
    return *found;
}

} // namespace zepa::testing
