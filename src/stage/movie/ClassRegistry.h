/*
 * Keeps a table from class names to factories, each of which makes a clip from a ClipInit.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace stage {

class Clip;
struct ClipInit;

// Binds class names of movie symbols to C++ classes derived from Clip.
class ClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<Clip>(const ClipInit&)>;

    // Adding a name again replaces its factory.
    void add(const std::string& className, Factory factory) { m_factories[className] = std::move(factory); }
    template <class T>
    void add(const std::string& className) {
        // T needs a constructor that takes a const ClipInit&.
        add(className, [](const ClipInit& init) { return std::make_shared<T>(init); });
    }
    // Null for an unknown name. The pointer leads into the table and survives the adding of other
    // names.
    const Factory* find(const std::string& className) const {
        auto it = m_factories.find(className);
        return it == m_factories.end() ? nullptr : &it->second;
    }

private:
    std::unordered_map<std::string, Factory> m_factories;
};

}  // namespace stage
