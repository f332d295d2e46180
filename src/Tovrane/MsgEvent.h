#pragma once

#include <map>
#include <string>
#include <utility>

#include "stage/scene/Event.h"

namespace Tovrane {

// An event that carries one payload object, a set of named text fields
// ("url" for a LoadMovie request), read-only once made.
class MsgEvent : public stage::Event {
public:
    using Payload = std::map<std::string, std::string>;

    MsgEvent(std::string type, Payload param, bool bubbles = false)
        : stage::Event(std::move(type), bubbles), m_param(std::move(param)) {}

    const Payload& param() const { return m_param; }
    // One field of the payload, or empty when the payload has no such field.
    std::string field(const std::string& key) const {
        auto it = m_param.find(key);
        return it == m_param.end() ? std::string() : it->second;
    }

private:
    Payload m_param;
};

}  // namespace Tovrane
