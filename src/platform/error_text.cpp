#include "platform/error_text.h"

#include "platform/codec.h"

namespace mimozabs {

// Per system (posix/, win32/): the system's text for an error that has no
// text of our own.
std::string SystemReason(std::error_code error);

std::string ErrorReason(std::error_code error) {
  using std::errc;
  struct Reason {
    errc condition;
    const char8_t* text;
  };
  static const Reason kReasons[] = {
      {errc::permission_denied, u8"アクセスが拒否されました"},
      {errc::operation_not_permitted, u8"アクセスが拒否されました"},
      {errc::device_or_resource_busy, u8"ほかのプログラムが使用中です"},
      {errc::text_file_busy, u8"ほかのプログラムが使用中です"},
      {errc::resource_unavailable_try_again, u8"ほかのプログラムが使用中です"},
      {errc::no_space_on_device, u8"ディスクの空き領域が足りません"},
      {errc::no_such_file_or_directory, u8"ファイルまたはフォルダーが見つかりません"},
      {errc::read_only_file_system, u8"読み取り専用のファイルシステムです"},
      {errc::io_error, u8"入出力エラーが起きました"},
      {errc::file_exists, u8"同じ名前のものが既にあります"},
      {errc::not_a_directory, u8"パスの途中がフォルダーではありません"},
      {errc::is_a_directory, u8"フォルダーです"},
      {errc::too_many_symbolic_link_levels, u8"リンクを通しては書き込みません"},
      {errc::filename_too_long, u8"名前が長すぎます"},
      {errc::not_enough_memory, u8"メモリーが足りません"},
      {errc::too_many_files_open, u8"開いているファイルが多すぎます"},
  };
  // A Windows error keeps the system's own message, which says more
  // (a sharing violation and a plain refusal read differently).
  if (error.category() == std::generic_category() || error.category() == std::system_category()) {
    for (const Reason& reason : kReasons) {
      if (error == reason.condition) return reinterpret_cast<const char*>(reason.text);
    }
  }
  return SystemReason(error);
}

std::string FileErrorText(const std::string& path, std::error_code error) {
  return Utf8ToSjis(FullPath(path) + ": " + ErrorReason(error));
}

}  // namespace mimozabs
