#include "fetch/wget_downloader.h"

#include <algorithm>

#include "fetch/content_decoding.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/temp_files.h"

namespace mimozabs {
namespace {

// As many hops as wget itself follows.
constexpr int kMostRedirects = 20;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The host of an http or https address.
std::string HostOf(const std::string& address) {
  std::size_t at = address.find("://");
  at = at == std::string::npos ? 0 : at + 3;
  std::size_t end = address.find_first_of(":/?#", at);
  if (end != std::string::npos && address[at] == '[') end = address.find(']', at);
  return address.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The status of wget's last "ERROR NNN:" line; 0 when none.
int ErrorStatus(std::string_view messages) {
  int status = 0;
  for (std::size_t at = messages.find("ERROR "); at != std::string_view::npos;
       at = messages.find("ERROR ", at + 6)) {
    std::size_t i = at + 6;
    int value = 0;
    int digits = 0;
    while (i < messages.size() && messages[i] >= '0' && messages[i] <= '9' && digits < 4) {
      value = value * 10 + (messages[i++] - '0');
      ++digits;
    }
    if (digits == 3 && i < messages.size() && messages[i] == ':') status = value;
  }
  return status;
}

}  // namespace

std::string RedirectTarget(std::string_view messages, const std::string& address) {
  if (!Contains(messages, "redirections exceeded")) return {};
  const std::size_t at = messages.rfind("Location: ");
  if (at == std::string_view::npos) return {};
  const std::size_t end = messages.find(" [following]", at);
  if (end == std::string_view::npos) return {};
  const std::string location(messages.substr(at + 10, end - at - 10));
  if (location.empty()) return {};
  const std::size_t scheme = address.find("://");
  if (scheme == std::string::npos) return {};
  const std::string lower = Lower(location);
  if (StartsWith(lower, "http://") || StartsWith(lower, "https://")) return location;
  if (lower.find("://") != std::string::npos) return location;  // another scheme: wget refuses it
  if (StartsWith(location, "//")) return address.substr(0, scheme + 1) + location;
  const std::size_t pathAt = address.find('/', scheme + 3);
  const std::string origin = address.substr(0, pathAt);
  if (location.front() == '/') return origin + location;
  // Relative to the folder of the current path.
  std::string path = pathAt == std::string::npos ? "/" : address.substr(pathAt);
  path = path.substr(0, path.find_first_of("?#"));
  return origin + path.substr(0, path.rfind('/') + 1) + location;
}

std::vector<std::string> WgetArguments(const WgetSettings& settings, const std::string& address,
                                       const std::string& logFile) {
  std::vector<std::string> arguments = {settings.program, "--tries=1",
                                        "--timeout=" + std::to_string(settings.networkTimeoutSeconds),
                                        "--header=Accept-Encoding: identity", "--save-headers"};
  if (logFile.empty()) {
    arguments.push_back("--quiet");
  } else {
    arguments.push_back("--output-file=" + logFile);
  }
  // Redirects are followed by the downloader, hop by hop, so that one from
  // https down to http is refused before anything is sent over plain http
  // (wget's --https-only holds in recursive mode only).
  arguments.push_back("--max-redirect=0");
  for (const char* rest : {"-O", "-", "--"}) arguments.push_back(rest);
  arguments.push_back(address);
  return arguments;
}

DownloadFailure WgetFailure(int exitStatus, std::string_view messages, const std::string& address) {
  using K = DownloadFailureKind;
  if (exitStatus == 0) return {};
  const std::string host = HostOf(address);
  // Through a proxy wget connects to the proxy, never to the site's name.
  bool viaProxy = Contains(messages, "Proxy request sent") || Contains(messages, "Proxy tunneling failed");
  for (std::size_t at = messages.find("Connecting to "); at != std::string_view::npos && !viaProxy;
       at = messages.find("Connecting to ", at + 1)) {
    if (!StartsWith(messages.substr(at + 14), host)) viaProxy = true;
  }
  if (Contains(messages, "Proxy tunneling failed")) return {K::kProxy};
  if (Contains(messages, "has expired") || Contains(messages, "not yet activated")) return {K::kCertificateExpired};
  if (Contains(messages, "does not match") || Contains(messages, "no certificate subject alternative name matches")) {
    return {K::kCertificateWrongName};
  }
  if (Contains(messages, "is not trusted") || Contains(messages, "issuer is not known") ||
      Contains(messages, "self-signed") || Contains(messages, "Cannot verify") || exitStatus == 5) {
    return {K::kCertificateUntrusted};
  }
  if (Contains(messages, "timed out")) return {K::kTimedOut};
  if (Contains(messages, "unable to resolve host address") || Contains(messages, "Name or service not known") ||
      Contains(messages, "Temporary failure in name resolution")) {
    return {viaProxy ? K::kProxy : K::kNameNotFound};
  }
  if (Contains(messages, "Connection refused") || Contains(messages, "No route to host") ||
      Contains(messages, "Network is unreachable")) {
    return {viaProxy ? K::kProxy : K::kRefused};
  }
  if (Contains(messages, "GnuTLS") || Contains(messages, "Unable to establish SSL connection") ||
      Contains(messages, "SSL")) {
    return {K::kSecureChannel};
  }
  if (const int status = ErrorStatus(messages); status != 0) {
    return status == 407 ? DownloadFailure{K::kProxy} : DownloadFailure{K::kHttpStatus, status};
  }
  if (exitStatus == 4) return {K::kBroken};
  return {K::kOther};
}

std::optional<std::string> WgetAnswerBody(std::string_view saved, std::size_t limit, DownloadFailure& failure) {
  failure = {};
  if (saved.empty()) return std::string();
  const std::size_t end = saved.find("\r\n\r\n");
  if (!StartsWith(saved, "HTTP/") || end == std::string_view::npos) {
    failure.kind = DownloadFailureKind::kBroken;
    return std::nullopt;
  }
  std::string coding;
  for (std::size_t at = saved.find("\r\n"); at < end; at = saved.find("\r\n", at + 2)) {
    const std::string_view line = saved.substr(at + 2, saved.find("\r\n", at + 2) - at - 2);
    if (StartsWith(Lower(line), "content-encoding:")) {
      if (!coding.empty()) coding += ",";
      coding += std::string(line.substr(17));
    }
  }
  const std::string_view body = saved.substr(end + 4);
  if (!IsEncoded(coding)) return std::string(body);
  ContentDecodeError error = ContentDecodeError::kNone;
  std::optional<std::string> decoded = DecodeContent(coding, body, limit, error);
  if (!decoded) {
    failure.kind = error == ContentDecodeError::kTooLarge ? DownloadFailureKind::kTooLarge
                                                           : DownloadFailureKind::kCompressed;
  }
  return decoded;
}

bool WgetDownloader::Download(const std::string& address, const std::string& outputFile,
                              const std::function<void()>& pump) {
  failure_ = {};
  // wget's messages go to a reserved file of their own beside the output
  // (without one, the run is quiet and its reasons unknown).
  const std::size_t slash = outputFile.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : outputFile.substr(0, slash + 1);
  const Result<std::string> log = MakeTempFileNameIn(folder, SystemClock());
  const std::string logFile = log ? *log : std::string();

  // One run per hop of a redirect chain, all within the one time limit.
  const auto started = std::chrono::steady_clock::now();
  std::string current = address;
  ProcessResult result;
  std::string messages;
  for (int hop = 0;; ++hop) {
    ProcessRequest request;
    request.arguments = WgetArguments(settings_, current, logFile);
    request.standard_output = outputFile;
    request.working_folder = settings_.workingFolder;
    // Its messages in the C locale, to be read.
    request.extra_environment = {"LC_ALL=C"};
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    request.time_limit = std::max(settings_.timeLimit - spent, std::chrono::milliseconds(1));
    // The headers come on top of the body.
    request.output_limit = settings_.outputLimitBytes + (64u << 10);
    request.poll_interval = std::chrono::milliseconds(100);
    request.pump = pump;
    result = RunProcess(request);
    messages.clear();
    if (!logFile.empty()) messages = ReadWholeFile(logFile).value_or("");
    if (result.end != ProcessEnd::kExited || result.exit_code != 8) break;
    const std::string next = RedirectTarget(messages, current);
    if (next.empty()) break;
    if (StartsWith(Lower(current), "https:") && !StartsWith(Lower(next), "https:")) {
      if (!logFile.empty()) (void)RemoveFile(logFile);
      failure_.kind = DownloadFailureKind::kInsecureRedirect;
      return true;
    }
    if (hop >= kMostRedirects) {
      if (!logFile.empty()) (void)RemoveFile(logFile);
      failure_.kind = DownloadFailureKind::kBroken;
      return true;
    }
    current = next;
  }
  if (!logFile.empty()) (void)RemoveFile(logFile);
  // A downloader that could not be started wrote nothing. A run cut off by
  // the time or the size limit, or ended by a signal (killed half-way from
  // outside), or one that failed, may have left a partial page that must not
  // count: its cut-off cells would give lost or garbled programmes with no
  // failure logged. wget's own exit codes are below 128; a signal reads as
  // 128 + its number.
  if (result.end == ProcessEnd::kFailedToStart) {
    failure_.kind = DownloadFailureKind::kOther;
    return true;
  }
  if (result.end == ProcessEnd::kKilledByLimit) {
    failure_.kind = DownloadFailureKind::kTimedOut;
    return false;
  }
  if (result.end == ProcessEnd::kOutputTooLarge) {
    failure_.kind = DownloadFailureKind::kTooLarge;
    return false;
  }
  if (result.exit_code != 0) {
    failure_ = WgetFailure(result.exit_code, messages, current);
    return false;
  }
  // The saved headers come off; a compressed answer is decoded.
  const Result<std::string> saved = ReadWholeFile(outputFile);
  if (!saved) {
    failure_.kind = DownloadFailureKind::kOther;
    return false;
  }
  std::optional<std::string> body =
      WgetAnswerBody(*saved, static_cast<std::size_t>(settings_.outputLimitBytes), failure_);
  Result<File> output = File::CreateTruncate(outputFile);
  if (!output) {
    if (failure_.kind == DownloadFailureKind::kNone) failure_.kind = DownloadFailureKind::kOther;
    return false;
  }
  if (body && !body->empty()) {
    if (output->WriteAll(*body) || output->Close()) {
      failure_.kind = DownloadFailureKind::kOther;
      return false;
    }
    return true;
  }
  (void)output->Close();
  return body.has_value();
}

}  // namespace mimozabs
