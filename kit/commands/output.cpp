#include "kit/commands/output.h"

#include "app/layout_facts.h"
#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/path_names.h"
#include "platform/system.h"

namespace dravex::kit {
namespace {

void RefuseExisting(const char* command, const Output& output, std::ostream& err) {
  err << LineStart(command) << output.path << " exists; nothing written (--force writes over it)\n";
}

// Runs the save; a file that took the name since RefusedAsExisting looked, which the
// save refuses at its final move, gets that refusal's line and false.
bool Refusing(const char* command, const Output& output, std::ostream& err,
              const std::function<void()>& save) {
  try {
    save();
    return true;
  } catch (const EFExistsError&) {
    RefuseExisting(command, output, err);
    return false;
  }
}

}  // namespace

std::string LineStart(std::string_view command) {
  std::string start = "dravex-kit";
  if (!command.empty()) {
    start += ' ';
    start += command;
  }
  return start + ": ";
}

bool RefusedAsExisting(const char* command, const Output& output, std::ostream& err) {
  // Force skips the look at the disk. Without it this is only an early answer, as the name can
  // still be taken before the save.
  if (output.force || !PathExists(output.path)) return false;
  RefuseExisting(command, output, err);
  return true;
}

bool RefusedAsInput(const char* command, const Output& output, const std::vector<Input>& inputs,
                    std::ostream& err) {
  // Force plays no part here: an input is refused even then. An output without an identity cannot
  // match one.
  const std::optional<FileIdentity> written = IdentityOf(output.path);
  if (!written) return false;
  for (const Input& input : inputs) {
    // An input without an identity compares unequal to `written`, which holds one, so missing
    // inputs are passed over.
    if (IdentityOf(input.path) != written) continue;
    err << LineStart(command) << output.path << " is " << input.what << "; nothing written\n";
    return true;
  }
  return false;
}

bool SamePlace(const std::string& a, const std::string& b) {
  if (!SameFinalName(a, b)) return false;
  const std::optional<FileIdentity> folder = IdentityOf(ContainingFolder(AbsolutePath(a)));
  return folder && folder == IdentityOf(ContainingFolder(AbsolutePath(b)));
}

namespace {

// The piece of the skin folder whose file has the identity; with `size`,
// only a file of that size is asked for its identity. A file's size is its
// attributes, its identity a file opened (under Wine a question to its
// mount manager too): hundreds of microseconds against a few.
const LayoutEntry* PieceWithIdentity(const FileIdentity& identity,
                                     std::optional<std::uint64_t> size,
                                     const std::string& skin_folder) {
  for (const LayoutEntry& entry : SkinLayout) {
    const std::string path = JoinPath(skin_folder, ShownFileName(entry));
    if (size) {
      // Not known without opening (a link): asked.
      const std::optional<std::uint64_t> its = SizeOf(path);
      if (its && *its != *size) continue;
    }
    if (IdentityOf(path) == identity) return &entry;
  }
  return nullptr;
}

}  // namespace

const LayoutEntry* PieceTheTemplateIs(const std::string& template_path,
                                      const std::string& skin_folder) {
  const FileLook read = LookAt(template_path);
  if (!read.present) return nullptr;
  if (const LayoutEntry* piece = PieceWithIdentity(read.identity, read.size, skin_folder)) {
    return piece;
  }
  // Sizes taken while the template was being written may not be its size
  // when it was looked at, a piece that is the template among them: then
  // every piece is asked.
  if (LookAt(template_path) == read) return nullptr;
  return PieceWithIdentity(read.identity, std::nullopt, skin_folder);
}

void SayNotWritten(const char* command, const Output& output, std::string_view reason,
                   std::ostream& err) {
  err << LineStart(command) << output.path << ": not written: " << reason << "\n";
}

bool IsPngPath(std::string_view path) { return EndsInNoCase(path, ".png"); }

bool Save(const char* command, const TBitmap& picture, const Output& output, std::ostream& err) {
  return Refusing(command, output, err, [&] {
    if (IsPngPath(output.path)) {
      SavePng(picture, output.path, output.force);
    } else {
      // Unforced, the save itself has to refuse a taken name, since the earlier look may be out of
      // date.
      output.force ? picture.SaveToFile(output.path) : picture.SaveToNewFile(output.path);
    }
  });
}

bool Save(const char* command, const RgbaPicture& picture, const Output& output,
          std::ostream& err) {
  return Refusing(command, output, err, [&] { SavePng(picture, output.path, output.force); });
}

bool SaveText(const char* command, const std::function<void(const TextSink&)>& write,
              const Output& output, std::ostream& err) {
  return Refusing(command, output, err, [&] {
    TFileStream file(output.path, output.force ? FileMode::kCreate : FileMode::kCreateNew);
    // Small pieces are gathered, so that the file gets few large writes.
    std::string pending;
    const auto flush = [&] {
      file.WriteBuffer(pending.data(), pending.size());
      pending.clear();
    };
    constexpr std::size_t kLarge = 65536;
    write([&](std::string_view text) {
      if (text.size() >= kLarge) {
        // What is pending came earlier and must go out first, or the text would be written out of
        // order.
        flush();
        file.WriteBuffer(text.data(), text.size());
        return;
      }
      pending += text;
      if (pending.size() >= kLarge) flush();
    });
    // Up to 65535 bytes can still be pending, so this flush must precede Commit. If `write`
    // throws, neither is reached.
    flush();
    file.Commit();
  });
}

}  // namespace dravex::kit
