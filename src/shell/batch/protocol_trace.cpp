#include "shell/batch/protocol_trace.h"

#include <algorithm>

namespace type7402 {

std::unique_ptr<ProtocolTrace> ProtocolTrace::Open(WaitSources& waits, const std::string& path,
                                                   CallResult& failure,
                                                   std::function<std::uint64_t()> elapsedMs) {
  std::unique_ptr<TraceFile> file = TraceFile::Create(waits, path, failure);
  if (file == nullptr) return nullptr;
  return std::unique_ptr<ProtocolTrace>(new ProtocolTrace(std::move(file), std::move(elapsedMs)));
}

std::string ProtocolTrace::FailureLine(const CallResult& failure) {
  return "type7402: --trace: " + failure.Text();
}

ProtocolTrace::ProtocolTrace(std::unique_ptr<TraceFile> givenFile,
                             std::function<std::uint64_t()> givenElapsedMs)
    : file(std::move(givenFile)), elapsedMs(std::move(givenElapsedMs)) {}

void ProtocolTrace::Attach(SerialPortService& link, std::string device) {
  Detach(link);
  if (file == nullptr) return;
  const std::size_t source = merge.AddSource();
  auto sink = std::make_unique<SourceSink>(*this, source);
  auto writer = std::make_unique<TraceWriter>(*sink, elapsedMs, std::move(device));
  link.AddListener(writer.get());
  attached.push_back(Attached{&link, source, std::move(sink), std::move(writer)});
}

void ProtocolTrace::Detach(SerialPortService& link) {
  const auto found = std::find_if(attached.begin(), attached.end(),
                                  [&link](const Attached& a) { return a.link == &link; });
  if (found == attached.end()) return;
  link.RemoveListener(found->writer.get());
  found->writer->Finish();
  merge.End(found->source);
  attached.erase(found);
}

std::string ProtocolTrace::Close() {
  while (!attached.empty()) Detach(*attached.back().link);
  merge.Flush();
  if (file != nullptr) {
    file->Flush();
    if (!file->Failure().Ok()) {
      closedFailure = FailureLine(file->Failure()) + "; the trace stopped there";
    }
    file.reset();
  }
  return closedFailure;
}

void ProtocolTrace::AppendLines(std::size_t source, std::string_view lines) {
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = std::min(lines.find('\n', start), lines.size() - 1);
    merge.Add(source, lines.substr(start, end + 1 - start));
    start = end + 1;
  }
}

void ProtocolTrace::WriteLine(std::string_view line) {
  if (file != nullptr) file->Append(line);
}

}  // namespace type7402
