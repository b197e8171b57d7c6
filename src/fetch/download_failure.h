// Why a download delivered nothing: told by each downloader in its own terms
// (WinHTTP's or libcurl's errors, the answer's status and length) and logged once a
// pass per distinct reason, so that a user can tell a site outage from a
// setting of their own network (a proxy, a certificate, a firewall).
#pragma once

#include <string>

namespace mimozabs {

enum class DownloadFailureKind {
  kNone,                    // delivered, or nothing known
  kTimedOut,                // no whole answer within the page's time limit
  kNameNotFound,            // the site's name could not be resolved
  kRefused,                 // the site refused or could not be reached
  kProxy,                   // the proxy could not be reached or refused
  kCertificateUntrusted,    // the certificate is of no trusted authority
  kCertificateExpired,      // the certificate is out of its dates
  kCertificateWrongName,    // the certificate is for another name
  kSecureChannel,           // no TLS session (versions, ciphers, a broken handshake)
  kInsecureRedirect,        // a redirect from https to plain http, refused
  kTooManyRedirects,        // more redirects than the limit, or a loop
  kIncomplete,              // the answer ended before the length it announced
  kEmpty,                   // an answer without a body (204, or 200 with none)
  kCutPage,                 // the page's document stops before its end
  kCompressed,              // a compressed answer that could not be decoded
  kHttpStatus,              // an answer other than 2xx
  kTooLarge,                // the answer passed the size limit
  kBroken,                  // the connection broke or the answer was malformed
  kOther,                   // the downloader failed for another reason
};

struct DownloadFailure {
  DownloadFailureKind kind = DownloadFailureKind::kNone;
  int status = 0;  // the HTTP status of kHttpStatus
  bool operator==(const DownloadFailure&) const = default;
};

// The reason as the log's error line says it (Shift-JIS); empty for kNone.
std::string DownloadFailureText(const DownloadFailure& failure);

}  // namespace mimozabs
