#include "fetch/winhttp_downloader.h"

#include "fetch/content_decoding.h"
#include "platform/files.h"
#include "platform/http_get.h"

namespace mimozabs {
namespace {

DownloadFailureKind KindOf(HttpFailure failure) {
  switch (failure) {
    case HttpFailure::kNone:
      return DownloadFailureKind::kNone;
    case HttpFailure::kTimedOut:
      return DownloadFailureKind::kTimedOut;
    case HttpFailure::kNameNotFound:
      return DownloadFailureKind::kNameNotFound;
    case HttpFailure::kCannotConnect:
      return DownloadFailureKind::kRefused;
    case HttpFailure::kProxy:
      return DownloadFailureKind::kProxy;
    case HttpFailure::kCertificateUntrusted:
      return DownloadFailureKind::kCertificateUntrusted;
    case HttpFailure::kCertificateExpired:
      return DownloadFailureKind::kCertificateExpired;
    case HttpFailure::kCertificateWrongName:
      return DownloadFailureKind::kCertificateWrongName;
    case HttpFailure::kSecureChannel:
      return DownloadFailureKind::kSecureChannel;
    case HttpFailure::kInsecureRedirect:
      return DownloadFailureKind::kInsecureRedirect;
    case HttpFailure::kTooManyRedirects:
      return DownloadFailureKind::kTooManyRedirects;
    case HttpFailure::kIncomplete:
      return DownloadFailureKind::kIncomplete;
    case HttpFailure::kBroken:
      return DownloadFailureKind::kBroken;
    case HttpFailure::kOther:
      break;
  }
  return DownloadFailureKind::kOther;
}

}  // namespace

bool WinHttpDownloader::Download(const std::string& address, const std::string& outputFile,
                                 const std::function<void()>& pump) {
  failure_ = {};
  // The reserved file, opened as wget's standard output would be; without
  // it nothing can be fetched, as when a downloader cannot be started.
  Result<File> output = File::CreateTruncate(outputFile);
  if (!output) {
    failure_.kind = DownloadFailureKind::kOther;
    return true;
  }
  std::uint64_t written = 0;
  bool writeFailed = false;  // a failed write may have left part of its piece
  bool tooLarge = false;
  int status = 0;
  // A coded answer (gzip or deflate sent although not asked for) is held
  // and decoded whole: the page is stored decoded or not at all.
  std::string coding;
  std::string coded;
  const auto write = [&](std::string_view bytes) {
    if (output->WriteAll(bytes)) {
      writeFailed = true;
      return false;
    }
    written += bytes.size();
    return true;
  };
  HttpReceiver receiver;
  receiver.answer = [&](const HttpAnswer& answer) {
    status = answer.status;
    if (IsEncoded(answer.contentEncoding)) coding = answer.contentEncoding;
    return answer.status >= 200 && answer.status < 300;
  };
  receiver.body = [&](std::string_view bytes) {
    const std::uint64_t held = coding.empty() ? written : coded.size();
    if (bytes.size() > settings_.outputLimitBytes - held) {
      tooLarge = true;
      return false;
    }
    if (!coding.empty()) {
      coded.append(bytes);
      return true;
    }
    return write(bytes);
  };
  const HttpGetLimits limits{settings_.networkTimeout, settings_.timeLimit};
  const HttpGetResult result = HttpGet(address, limits, receiver, pump);
  bool complete = result.end == HttpGetEnd::kComplete;
  if (complete && !coding.empty()) {
    ContentDecodeError error = ContentDecodeError::kNone;
    const std::optional<std::string> page =
        DecodeContent(coding, coded, static_cast<std::size_t>(settings_.outputLimitBytes), error);
    if (!page) {
      failure_.kind = error == ContentDecodeError::kTooLarge ? DownloadFailureKind::kTooLarge
                                                             : DownloadFailureKind::kCompressed;
      complete = false;
    } else {
      (void)write(*page);
    }
  }
  const std::error_code closed = output->Close();
  if (failure_.kind == DownloadFailureKind::kNone) {
    if (tooLarge) {
      failure_.kind = DownloadFailureKind::kTooLarge;
    } else if (writeFailed || (complete && closed)) {
      failure_.kind = DownloadFailureKind::kOther;
    } else if (result.end == HttpGetEnd::kStopped && (status < 200 || status >= 300)) {
      failure_ = {DownloadFailureKind::kHttpStatus, status};
    } else if (!complete) {
      failure_.kind = KindOf(result.failure);
      if (failure_.kind == DownloadFailureKind::kNone) failure_.kind = DownloadFailureKind::kOther;
      if (failure_.kind == DownloadFailureKind::kOther && result.status != 0 &&
          (result.status < 200 || result.status >= 300)) {
        failure_ = {DownloadFailureKind::kHttpStatus, result.status};
      }
    }
  }
  // Nothing written is nothing delivered, whatever the end; some bytes count
  // only when the whole answer came and reached the file.
  if (writeFailed) return false;
  if (written != 0 && !(complete && !closed)) return false;
  if (written != 0) failure_ = {};
  return true;
}

}  // namespace mimozabs
