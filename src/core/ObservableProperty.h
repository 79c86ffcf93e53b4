#pragma once

#include <QObject>

// Declares an observable stored property: a Q_PROPERTY with a getter, a setter that
// stores an equal value silently and otherwise emits <name>Changed(), and the member
// m_<name> initialised from the remaining arguments. Place it inside a Q_OBJECT class;
// it leaves the class in the private section.
#define QUILBY_OBSERVABLE(Type, name, Setter, ...)                                                                     \
    Q_PROPERTY(Type name READ name WRITE Setter NOTIFY name##Changed)                                                  \
public:                                                                                                                \
    [[nodiscard]] const Type& name() const noexcept                                                                    \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
    void Setter(const Type& value)                                                                                     \
    {                                                                                                                  \
        if (m_##name == value)                                                                                         \
            return;                                                                                                    \
        m_##name = value;                                                                                              \
        Q_EMIT name##Changed();                                                                                        \
    }                                                                                                                  \
    Q_SIGNAL void name##Changed();                                                                                     \
                                                                                                                       \
private:                                                                                                               \
    Type m_##name{__VA_ARGS__};
