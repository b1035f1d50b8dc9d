// Each manual page against its program's --help, both ways: every option,
// DOS switch, command and fault one of them names, the other names too, and
// the usage lines and the SYNOPSIS name the same options and command words.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Names = std::set<std::string>;

// What a command prints on stdout and stderr together.
std::string Output(const std::string& command) {
  std::string output;
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
  if (!pipe) return output;
  std::array<char, 4096> chunk{};
  std::size_t got = 0;
  while ((got = fread(chunk.data(), 1, chunk.size(), pipe.get())) > 0)
    output.append(chunk.data(), got);
  return output;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A manual page's text line by line, as a reader sees it: font escapes
// gone, the macros' words joined as they print, each line knowing its
// section and whether it is the head of a tagged paragraph (.TP).
struct ManualLine {
  std::string section;
  std::string text;
  bool head = false;
};

std::string Unescaped(std::string_view roff) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kEscapes = {{
      {"\\-", "-"},
      {"\\fB", ""},
      {"\\fI", ""},
      {"\\fR", ""},
      {"\\fP", ""},
      {"\\c", ""},
      {"\\&", ""},
      {"\\e", "\\"},
      {"\\(dq", "\""},
      {"\\(en", "-"},
      {"\\(aq", "'"},
  }};
  std::string text;
  for (std::size_t i = 0; i < roff.size();) {
    bool replaced = false;
    for (const auto& [escape, plain] : kEscapes) {
      if (roff.substr(i).starts_with(escape)) {
        text += plain;
        i += escape.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) text += roff[i++];
  }
  return text;
}

// A macro's arguments: words, or "quoted words".
std::vector<std::string> Arguments(std::string_view rest) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < rest.size()) {
    if (rest[i] == ' ') {
      ++i;
    } else if (rest[i] == '"') {
      const std::size_t end = rest.find('"', i + 1);
      arguments.emplace_back(rest.substr(i + 1, end == std::string_view::npos ? end : end - i - 1));
      i = end == std::string_view::npos ? rest.size() : end + 1;
    } else {
      const std::size_t end = std::min(rest.find(' ', i), rest.size());
      arguments.emplace_back(rest.substr(i, end - i));
      i = end;
    }
  }
  return arguments;
}

std::vector<ManualLine> ReadManual(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::vector<ManualLine> lines;
  std::string section;
  bool nextIsHead = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with('.')) {
      lines.push_back({section, Unescaped(line), std::exchange(nextIsHead, false)});
      continue;
    }
    const std::size_t space = line.find(' ');
    const std::string macro = line.substr(1, space == std::string::npos ? space : space - 1);
    const std::vector<std::string> arguments = Arguments(
        space == std::string::npos ? std::string_view{} : std::string_view(line).substr(space + 1));
    // One-font macros print their words apart; alternating ones join them.
    const std::string gap =
        (macro == "B" || macro == "I" || macro == "SH" || macro == "SS") ? " " : "";
    std::string text;
    for (const std::string& argument : arguments) text += (text.empty() ? "" : gap) + argument;
    text = Unescaped(text);
    if (macro == "SH") {
      section = text;
    } else if (macro == "TP") {
      nextIsHead = true;
    } else if (macro.size() <= 2 && macro.find_first_not_of("BIRS") == std::string::npos) {
      lines.push_back({section, text, std::exchange(nextIsHead, false)});
    }
  }
  return lines;
}

std::string ManualText(const std::vector<ManualLine>& manual, std::string_view section = {}) {
  std::string text;
  for (const ManualLine& line : manual) {
    if (section.empty() || line.section == section) text += line.text + "\n";
  }
  return text;
}

// The page's text without the lines that show the other program's command
// lines (the virtual telephone's page shows how to start the service
// program with its options).
std::string OwnText(const std::vector<ManualLine>& manual, const std::string& program) {
  std::string text;
  for (const ManualLine& line : manual) {
    const std::string first = line.text.substr(0, line.text.find(' '));
    if (!first.starts_with("type7402") || first == program) text += line.text + "\n";
  }
  return text;
}

// The first word of each tagged paragraph's head in a section.
Names Heads(const std::vector<ManualLine>& manual, std::string_view section) {
  Names heads;
  for (const ManualLine& line : manual) {
    if (line.head && line.section == section)
      heads.insert(line.text.substr(0, line.text.find(' ')));
  }
  return heads;
}

// Long options (--name) and short ones (-h) wherever the text names them.
Names Options(const std::string& text) {
  Names options;
  static const std::regex kLong("--[a-z][a-z0-9]*(-[a-z0-9]+)*");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kLong);
       it != std::sregex_iterator(); ++it) {
    options.insert(it->str());
  }
  static const std::regex kShort("(^|[ \\[|,(])(-[a-zA-Z])(?![A-Za-z0-9-])");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kShort);
       it != std::sregex_iterator(); ++it) {
    options.insert((*it)[2].str());
  }
  return options;
}

// The words "type7402 WORD" names as a command in usage lines.
Names CommandWords(const std::string& text, const std::string& program) {
  Names words;
  const std::regex word(program + " ([a-z]+)\\b");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator();
       ++it) {
    words.insert((*it)[1].str());
  }
  return words;
}

// The help's usage lines: everything before its first empty line.
std::string Usage(const std::string& help) { return help.substr(0, help.find("\n\n")); }

// The first words of the lines under a help heading ("Faults:") up to the
// next empty line.
Names HelpEntries(const std::string& help, std::string_view heading) {
  Names entries;
  bool inside = false;
  for (const std::string& line : Lines(help)) {
    if (line.empty()) {
      inside = false;
    } else if (line.starts_with(heading)) {
      inside = true;
    } else if (inside && line.starts_with("  ") && line[2] != ' ' && !line.starts_with("  --")) {
      entries.insert(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  return entries;
}

std::string Listed(const Names& names) {
  std::string listed;
  for (const std::string& name : names) listed += " " + name;
  return listed.empty() ? " (none)" : listed;
}

// Both ways: what one names and the other does not.
void ExpectSame(const Names& help, const Names& manual, std::string_view what) {
  Names onlyHelp;
  Names onlyManual;
  std::ranges::set_difference(help, manual, std::inserter(onlyHelp, onlyHelp.end()));
  std::ranges::set_difference(manual, help, std::inserter(onlyManual, onlyManual.end()));
  EXPECT_TRUE(onlyHelp.empty()) << what
                                << " in --help, not in the manual page:" << Listed(onlyHelp);
  EXPECT_TRUE(onlyManual.empty()) << what
                                  << " in the manual page, not in --help:" << Listed(onlyManual);
}

const std::string kManualDir = TYPE7402_MAN_DIR;

TEST(ManualPage, NamesWhatTheServiceProgramsHelpNames) {
  const std::string help = Output(TYPE7402_PROGRAM " --help");
  ASSERT_TRUE(help.starts_with("usage: type7402")) << help;
  const std::vector<ManualLine> manual = ReadManual(kManualDir + "/type7402.1");

  ExpectSame(Options(help), Options(OwnText(manual, "type7402")), "options");
  ExpectSame(Options(Usage(help)), Options(ManualText(manual, "SYNOPSIS")),
             "options of the usage lines");
  ExpectSame(CommandWords(Usage(help), "type7402"),
             CommandWords(ManualText(manual, "SYNOPSIS"), "type7402"),
             "command words of the usage lines");
  ExpectSame(HelpEntries(help, "DOS switches"), Heads(manual, "DOS SWITCHES"), "DOS switches");

  // Every command the program knows (it lists them when given a word that
  // is none), described in both.
  const std::string refusal = Output(TYPE7402_PROGRAM " reed");
  const std::smatch known = [&refusal] {
    std::smatch match;
    std::regex_search(refusal, match, std::regex("\\(commands: ([a-z, ]+)\\)"));
    return match;
  }();
  ASSERT_FALSE(known.empty()) << refusal;
  Names commands;
  std::istringstream list(known[1].str());
  for (std::string word; std::getline(list >> std::ws, word, ',');) commands.insert(word);
  Names helpCommands;
  static const std::regex kEntry("  ([a-z]+) +(\\[|--).*");
  for (const std::string& line : Lines(help)) {
    std::smatch match;
    if (std::regex_match(line, match, kEntry)) helpCommands.insert(match[1].str());
  }
  Names manualCommands = Heads(manual, "COMMANDS");
  for (const ManualLine& line : manual) {
    if (line.section == "COMMANDS" && line.text.starts_with("type7402 ")) {
      manualCommands.merge(CommandWords(line.text, "type7402"));
    }
  }
  ExpectSame(commands, helpCommands, "commands the program knows vs --help");
  ExpectSame(commands, manualCommands, "commands the program knows vs the manual page");
}

TEST(ManualPage, NamesWhatTheVirtualTelephonesHelpNames) {
  const std::string help = Output(TYPE7402_PHONE_PROGRAM " --help");
  ASSERT_TRUE(help.starts_with("usage: type7402-phone")) << help;
  const std::vector<ManualLine> manual = ReadManual(kManualDir + "/type7402-phone.1");

  ExpectSame(Options(help), Options(OwnText(manual, "type7402-phone")), "options");
  ExpectSame(Options(Usage(help)), Options(ManualText(manual, "SYNOPSIS")),
             "options of the usage lines");
  ExpectSame(HelpEntries(help, "Faults:"), Heads(manual, "FAULTS"), "faults");
}

}  // namespace
