#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace type7402 {

// Who the program runs as, as far as opening a device goes: the groups this
// login carries and the groups the group database lists for the user. The
// two differ after the user was added to a group and has not logged in
// again since.
struct UserGroups {
  std::uint32_t uid = 0;
  std::string userName;
  std::vector<std::uint32_t> loginGroups;
  std::vector<std::uint32_t> databaseGroups;
  // The group's name, or its number when the database has no name for it.
  std::function<std::string(std::uint32_t)> groupName;
  // A user's name (a device's owner), or its number likewise.
  std::function<std::string(std::uint32_t)> ownerName;

  bool InLogin(std::uint32_t gid) const;
  bool InDatabase(std::uint32_t gid) const;
};

// The facts of the running process and the system's group database.
UserGroups CurrentUserGroups();

// The name of a group from the system's group database, or its number.
std::string SystemGroupName(std::uint32_t gid);
// The name of a user from the system's user database, or its number.
std::string SystemUserName(std::uint32_t uid);

}  // namespace type7402
