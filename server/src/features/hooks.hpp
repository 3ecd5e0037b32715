#pragma once
// Interfaces between features that cannot include each other. The feature that calls an interface
// owns its type (a struct of std::function members, declared in its own folder); a feature later
// in the table fills it in its install function. Both reach the one shared instance through
// FeatureContext::hooks:
//   auto conversation = ctx.hooks.get<groups::GroupConversation>();   // the groups feature keeps it
//   ctx.hooks.get<groups::GroupConversation>()->reads = ...;          // the chat feature fills it
// Hooks are filled while the features are installed, before the server answers anything, and only
// read afterwards.
#include <map>
#include <memory>
#include <typeindex>

namespace zn::features {

class Hooks {
public:
    // The shared instance of T, default-constructed on first use.
    template <class T>
    std::shared_ptr<T> get() {
        auto& slot = slots_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return std::static_pointer_cast<T>(slot);
    }

private:
    std::map<std::type_index, std::shared_ptr<void>> slots_;
};

}  // namespace zn::features
