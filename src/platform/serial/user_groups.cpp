/*
 * Gathers the running user's identity and two group lists: the process's own from getegid and
 * getgroups, and the database's from getgrouplist. A failed lookup shows as a number in place of a
 * name or as a shorter list, not as an error.
 */
#include "platform/serial/user_groups.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace type7402 {

bool UserGroups::InLogin(std::uint32_t gid) const {
  return std::ranges::find(loginGroups, gid) != loginGroups.end();
}

bool UserGroups::InDatabase(std::uint32_t gid) const {
  return std::ranges::find(databaseGroups, gid) != databaseGroups.end();
}

std::string SystemGroupName(std::uint32_t gid) {
  group entry{};
  group* found = nullptr;
  std::array<char, 16384> buffer{};
  // A missing entry also returns 0, so found is checked too; gr_name points into buffer and is
  // copied out on return.
  if (getgrgid_r(static_cast<gid_t>(gid), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    return found->gr_name;
  }
  return std::to_string(gid);
}

std::string SystemUserName(std::uint32_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  std::array<char, 16384> buffer{};
  if (getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

UserGroups CurrentUserGroups() {
  UserGroups facts;
  facts.uid = static_cast<std::uint32_t>(getuid());
  facts.groupName = SystemGroupName;
  facts.ownerName = SystemUserName;
  // getgroups may leave the effective group out, so it goes in first; it may then be listed twice,
  // which InLogin tolerates.
  facts.loginGroups.push_back(static_cast<std::uint32_t>(getegid()));
  const int count = getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    // A failure gives got = -1 and adds nothing.
    for (int i = 0; i < got; ++i) facts.loginGroups.push_back(groups[static_cast<std::size_t>(i)]);
  }

  passwd entry{};
  passwd* found = nullptr;
  std::array<char, 16384> buffer{};
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    facts.userName = std::to_string(facts.uid);
    return facts;
  }
  facts.userName = found->pw_name;
  int listed = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(listed));
  // With more than 64 groups the call fails and sets listed to the number needed: for 70, the
  // second try has 70 slots.
  if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &listed) < 0) {
    groups.resize(static_cast<std::size_t>(listed));
    if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &listed) < 0) listed = 0;
  }
  for (int i = 0; i < listed; ++i)
    facts.databaseGroups.push_back(groups[static_cast<std::size_t>(i)]);
  return facts;
}

}  // namespace type7402
