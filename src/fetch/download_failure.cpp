#include "fetch/download_failure.h"

#include "platform/codec.h"

namespace mimozabs {

std::string DownloadFailureText(const DownloadFailure& failure) {
  const char8_t* reason = nullptr;
  switch (failure.kind) {
    case DownloadFailureKind::kNone:
      return {};
    case DownloadFailureKind::kTimedOut:
      reason = u8"30秒以内にページが届きませんでした(サイトまたは回線が遅いか応答がありません)";
      break;
    case DownloadFailureKind::kNameNotFound:
      reason = u8"サイトの名前が見つかりません(DNSまたはネットワークの設定を確認してください)";
      break;
    case DownloadFailureKind::kRefused:
      reason = u8"サイトに接続できません(接続を拒否されたか、届きません)";
      break;
    case DownloadFailureKind::kProxy:
      reason = u8"プロキシに接続できないか、プロキシに拒否されました(プロキシの設定を確認してください)";
      break;
    case DownloadFailureKind::kCertificateUntrusted:
      reason = u8"サイトの証明書が信頼されていません";
      break;
    case DownloadFailureKind::kCertificateExpired:
      reason = u8"サイトの証明書の有効期限が切れています(パソコンの日付も確認してください)";
      break;
    case DownloadFailureKind::kCertificateWrongName:
      reason = u8"サイトの証明書が別の名前のものです";
      break;
    case DownloadFailureKind::kSecureChannel:
      reason = u8"サイトと安全な接続(TLS)を確立できません(証明書が信頼されていないか、TLSの版が合いません)";
      break;
    case DownloadFailureKind::kInsecureRedirect:
      reason = u8"httpsからhttpへの転送を拒否しました";
      break;
    case DownloadFailureKind::kTooManyRedirects:
      reason = u8"転送が多すぎるか、転送が循環しています";
      break;
    case DownloadFailureKind::kIncomplete:
      reason = u8"ページが途中までしか届きませんでした(接続が途中で切れたか、応答の長さが合いません)";
      break;
    case DownloadFailureKind::kEmpty:
      reason = u8"サイトが空のページを返しました";
      break;
    case DownloadFailureKind::kCutPage:
      reason = u8"ページが途中で切れています(文書の終わりがありません)";
      break;
    case DownloadFailureKind::kCompressed:
      reason = u8"サイトが読めない圧縮形式で応答しました";
      break;
    case DownloadFailureKind::kHttpStatus:
      return Sj(u8"ダウンロード失敗の理由: サイトがエラーを返しました(HTTP ") + std::to_string(failure.status) + ")";
    case DownloadFailureKind::kTooLarge:
      reason = u8"応答が大きすぎます(16MB超)";
      break;
    case DownloadFailureKind::kBroken:
      reason = u8"接続が途中で切れたか、応答が壊れています";
      break;
    case DownloadFailureKind::kOther:
      reason = u8"ダウンロードできませんでした";
      break;
  }
  return Sj(u8"ダウンロード失敗の理由: ") + Sj(reason);
}

}  // namespace mimozabs
