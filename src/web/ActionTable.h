// The route table: action paths matched without regard to letter case, and the default action.
#pragma once

#include <string_view>
#include <vector>

#include "web/Fields.h"

namespace tarvex::web {

template <class Module>
class ActionTable {
 public:
  using Handler = void (Module::*)();
  using Check = bool (Module::*)();  // false: the check answered the request itself
  // Who may run an action: anyone; any valid session; a session whose user has the right column (none when
  // empty) and the minimum level; or a session that passes a check of the module, for rights that depend on the
  // request or combine several columns. The dispatcher checks the session, then the rest, before the action.
  struct Access {
    enum class Kind { Public, Session, Right, Check };
    Kind kind;
    std::string_view right = {};
    int minLevel = 0;
    Check check = nullptr;
    bool IsPublic() const { return kind == Kind::Public; }
  };
  struct Action {
    std::string_view name;
    std::string_view path;
    Handler handler;  // nullptr: registered without a handler, so the default action answers
    Access access;
    std::string_view errorLabel;  // appended to the message of an error the action lets escape
    bool readOnly = false;        // writes nothing but the session row: runs outside the write transaction and
                                  // answers a GET, which a route that writes refuses
    Check beforeSession = nullptr;  // a check of the request that comes before the session's
  };

  ActionTable(std::vector<Action> actions, std::string_view defaultName)
      : actions_(std::move(actions)), default_(&Named(defaultName)) {}

  // The action that answers `path`: the one whose path matches and has a handler, else the default.
  const Action& Resolve(std::string_view path) const {
    for (const Action& action : actions_)
      if (action.handler && EqualsNoCase(action.path, path)) return action;
    return *default_;
  }
  const Action& Default() const { return *default_; }
  const std::vector<Action>& Actions() const { return actions_; }

 private:
  const Action& Named(std::string_view name) const {
    for (const Action& action : actions_)
      if (action.name == name) return action;
    return actions_.front();
  }
  std::vector<Action> actions_;
  const Action* default_;
};

}  // namespace tarvex::web
