/*
 * Implements the operators that open, read, write, position, query and run files. Operators that
 * move data get their stream through `Reader` or `Writer`, which check it, while those that can
 * answer for a closed file use `OpenStream`. The string readers share `ReadInto`, which takes the
 * actual reader as a template argument, and the writers other than `print` end in `WriteBytes`.
 * `run` puts the file on the execution stack, with a frame beneath it when the device wants to
 * hear of the end.
 */
#include <algorithm>
#include <string>

#include "ps/core/context.h"
#include "ps/io/ps_file.h"
#include "ps/operators/operators.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr StopBytes kLineEnds("\r\n");

FFs& Reader(PsiContext& ctx, size_t depth) {
  return PSFILE_CheckRead(ctx.operands[depth].AsFile());
}

FFs& Writer(PsiContext& ctx, size_t depth) {
  return PSFILE_CheckWrite(ctx.operands[depth].AsFile());
}

// Null for a file that is closed or has no stream.
FFs* OpenStream(const PsObject& file) {
  FFs* stream = file.AsFile();
  // A stream that is no longer open still counts while it holds unread bytes.
  return stream && (stream->IsOpen() || stream->Unread() > 0) ? stream : nullptr;
}

FFs& SeekableStream(const PsObject& file) {
  // Closed files and streams without random access both end in `ioerror`, so callers may seek or
  // tell without a test.
  FFs* stream = OpenStream(file);
  if (!stream || !stream->IsRandom()) ERR_Raise(PSE::ioerror);
  return *stream;
}

// Sizes have 64 bits but PostScript integers 32, so a size of 3000000000 is given as 2147483647.
PsObject SizeObject(int64_t size) { return PsObject::Integer(SaturateCast<int32_t>(size)); }

void File(PsiContext& ctx) {
  const std::string name = PSFILE_Name(ctx.operands[1]);
  ctx.operands.Replace(2, PSFILE_Open(ctx, name, AsText(ctx.operands[0].AsString())));
}

void CurrentFile(PsiContext& ctx) { ctx.operands.Push(ctx.exec.CurrentFile()); }

void CloseFile(PsiContext& ctx) {
  // The stream is taken out before its operand is popped. A file object without a stream is
  // accepted and nothing is closed.
  FFs* stream = ctx.operands[0].AsFile();
  ctx.operands.Pop();
  if (stream) PSFILE_Close(ctx, *stream);
}

void Read(PsiContext& ctx) {
  const int byte = Reader(ctx, 0).GetC();
  ctx.operands.Pop();
  // A byte of 65 gives 65 and true; the end of the data gives false alone.
  if (byte != kEndOfData) ctx.operands.PushInt(byte);
  ctx.operands.PushBool(byte != kEndOfData);
}

// `count` is how much of the string was filled, and `complete` becomes the boolean that the
// operator returns.
struct ReadResult {
  size_t count = 0;
  bool complete = false;
};

// `kReadsNothingEmpty`: an empty string is full before the file is looked at.
template <ReadResult (*kReader)(FFs&, ByteSpan), bool kReadsNothingEmpty = false>
void ReadInto(PsiContext& ctx) {
  // A copy, because the empty case pops the operand before it pushes the string back.
  const PsObject string = ctx.operands[0];
  const ByteSpan bytes = string.AsString();
  if (kReadsNothingEmpty && bytes.empty()) {
    ctx.operands[1].AsFile();  // which must still be a file
    ctx.operands.Pop(2);
    ctx.operands.PushAll({{string, PsObject::Boolean(true)}});
    return;
  }
  const ReadResult result = kReader(Reader(ctx, 1), bytes);
  // The result shares the caller's string and covers its filled part: a string of 100 with 40
  // bytes left to read gives a substring of 40 and false.
  ctx.operands[1] = string.GetInterval(0, static_cast<int64_t>(result.count));
  ctx.operands[0] = PsObject::Boolean(result.complete);
}

ReadResult ReadBytes(FFs& stream, ByteSpan out) {
  const size_t count = stream.Read(out);
  // Filling the string is what counts, so reading the very last bytes still gives true if they
  // fill it exactly.
  return {count, count == out.size()};
}

ReadResult ReadHex(FFs& stream, ByteSpan out) {
  size_t count = 0;
  // `high` is the first digit of an unfinished pair, or -1. It lives outside the inner loop so
  // that a pair split between two buffers is still joined.
  for (int high = -1; count < out.size() && stream.HasData();) {
    const ByteView input = stream.Available();
    size_t used = 0;
    while (used < input.size() && count < out.size()) {
      const int digit = HexDigitValue(input[used++]);
      // Anything that is not a hex digit is skipped, even inside a pair: `4 1` gives 4 * 16 + 1 =
      // 65.
      if (digit < 0) continue;
      if (high >= 0) out[count++] = static_cast<uint8_t>(high * 16 + digit);
      high = high >= 0 ? -1 : digit;
    }
    // Consumes only what was looked at, so bytes after the digit that filled the string stay in
    // the stream. A single digit left at the end of the data is dropped.
    stream.Consume(used);
  }
  return {count, count == out.size()};
}

ReadResult ReadLine(FFs& stream, ByteSpan out) {
  const size_t count = stream.ReadUntil(out, kLineEnds).count;
  // `ReadUntil` may have stopped at a line end, at a full string or at the end of the data; the
  // next byte tells which.
  const int next = stream.PeekC();
  // A last line without a line end is still returned, but with false.
  if (next == kEndOfData) return {count, false};
  // The string is full and the line goes on. A line that fits exactly passes, since its end is
  // only peeked at: a string of 3 can take `abc` and its newline.
  if (!kLineEnds.Contains(static_cast<uint8_t>(next))) ERR_Raise(PSE::rangecheck);
  stream.Consume(1);
  // A return followed by a newline is one line end; leaving the newline would yield an extra empty
  // line on the next read.
  if (next == '\r' && stream.PeekC() == '\n') stream.Consume(1);
  return {count, true};
}

// Writes to the file that lies beneath one more operand, and pops both.
void WriteBytes(PsiContext& ctx, ByteView bytes) {
  // A short write is an error. The operands are popped only afterwards, since `bytes` may lie in
  // the string that is one of them.
  if (Writer(ctx, 1).Write(bytes) != bytes.size()) ERR_Raise(PSE::ioerror);
  ctx.operands.Pop(2);
}

void Write(PsiContext& ctx) {
  // Keeps the low eight bits: 321 writes 65, and -1 writes 255.
  const auto byte = static_cast<uint8_t>(ctx.operands[0].AsInt());
  WriteBytes(ctx, {&byte, 1});
}

void WriteString(PsiContext& ctx) { WriteBytes(ctx, ctx.operands[0].AsString()); }

void WriteHexString(PsiContext& ctx) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  // Each byte becomes two lower-case digits: 175 is 10 * 16 + 15 and gives `af`.
  for (const uint8_t byte : ctx.operands[0].AsString())
    text += {kDigits[byte / 16], kDigits[byte % 16]};
  WriteBytes(ctx, AsBytes(text));
}

void Print(PsiContext& ctx) {
  PSFILE_WriteStdout(ctx, AsText(ctx.operands[0].AsString()));
  ctx.operands.Pop();
}

void Flush(PsiContext& ctx) { ctx.standard_output->Flush(); }

void FlushFile(PsiContext& ctx) {
  FFs* stream = OpenStream(ctx.operands[0]);
  ctx.operands.Pop();
  // A closed file is passed over without an error.
  if (stream) stream->Flush();
}

void ResetFile(PsiContext& ctx) {
  if (FFs* stream = OpenStream(ctx.operands[0])) stream->Reset();
  ctx.operands.Pop();
}

void BytesAvailable(PsiContext& ctx) {
  FFs* stream = OpenStream(ctx.operands[0]);
  // For a random-access stream this is what lies ahead, such as 70 at position 30 of 100. For
  // others, and for closed files, the count is -1.
  ctx.operands[0] =
      SizeObject(stream && stream->IsRandom() ? stream->Length() - stream->Tell() : -1);
}

void FilePosition(PsiContext& ctx) {
  ctx.operands[0] = SizeObject(SeekableStream(ctx.operands[0]).Tell());
}

void SetFilePosition(PsiContext& ctx) {
  const int32_t position = ctx.operands[0].AsInt();
  // Tested before the stream is looked up, so a negative position gives `rangecheck` even for a
  // file that cannot seek.
  if (position < 0) ERR_Raise(PSE::rangecheck);
  SeekableStream(ctx.operands[1]).Seek(position);
  ctx.operands.Pop(2);
}

void Status(PsiContext& ctx) {
  PsObject& operand = ctx.operands[0];
  // A file operand gets a single boolean, while a name that is found gets four values and true.
  if (operand.IsFile()) {
    operand = PsObject::Boolean(OpenStream(operand) != nullptr);
  } else if (const Ref<FFs> file = PSFILE_Find(ctx, PSFILE_Name(operand))) {
    // The size fills the operand's slot and is pushed again, so a file of 1200 bytes gives 1200
    // 1200 0 0 true. A stream without random access reports 0.
    const PsObject size = operand = SizeObject(file->IsRandom() ? file->Length() : 0);
    const PsObject no_time = PsObject::Integer(0);
    ctx.operands.PushAll({{size, no_time, no_time, PsObject::Boolean(true)}});
  } else {
    operand = PsObject::Boolean(false);
  }
}

void DeleteFile(PsiContext& ctx) {
  PSFILE_Delete(ctx, PSFILE_Name(ctx.operands[0]));
  ctx.operands.Pop();
}

void RenameFile(PsiContext& ctx) {
  PSFILE_Rename(ctx, PSFILE_Name(ctx.operands[1]), PSFILE_Name(ctx.operands[0]));
  ctx.operands.Pop(2);
}

// No file is ever listed.
void FileNameForall(PsiContext& ctx) {
  const std::span<PsObject> operands = ctx.operands.Top(3);
  // The operands are still checked for type, though the procedure is never run.
  if (!operands[0].IsString() || !operands[1].IsProcedure() || !operands[2].IsString()) {
    ERR_Raise(PSE::typecheck);
  }
  ctx.operands.Pop(3);
}

// Tells a driver that was offered the file, and left it to us, that it has been run.
void EndRun(PsiContext& ctx) {
  // The name is held by the frame, so it is fetched before the frame is popped.
  DvStringArgs args{.text = ctx.exec.Frame()[0].AsText()};
  ctx.exec.PopFrame();
  ctx.device.Send(DvRequest::kEndRun, args);
}

constexpr PsContinuation kEndRun("END_run", EndRun, 1, PsContinuation::Kind::kPlain);

void Run(PsiContext& ctx) {
  const std::string name = PSFILE_Name(ctx.operands[0]);
  ctx.operands.Pop();
  // A driver that takes the file leaves nothing to do: no file is opened and no frame pushed.
  if (PSFILE_OfferFile(ctx, name)) return;
  const PsObject file = ctx.vm.NewFile(PSIO_OpenRunFile(ctx, name), VmSpace::kGlobal);
  // Must be pushed before the file, so that it lies beneath and resumes once the file has been
  // run. Only devices with `run_files` get it.
  if (ctx.device.caps.run_files) ctx.exec.PushFrame(kEndRun, {ctx.vm.Name(name)});
  ctx.exec.PushFileToClose(file);
}

constexpr PsOperator kOperators[] = {
    {"file", File},
    {"currentfile", CurrentFile},
    {"closefile", CloseFile},
    {"read", Read},
    {"readstring", ReadInto<ReadBytes>},
    {"readhexstring", ReadInto<ReadHex, true>},
    {"readline", ReadInto<ReadLine>},
    {"write", Write},
    {"writestring", WriteString},
    {"writehexstring", WriteHexString},
    {"print", Print},
    {"flush", Flush},
    {"flushfile", FlushFile},
    {"resetfile", ResetFile},
    {"bytesavailable", BytesAvailable},
    {"fileposition", FilePosition},
    {"setfileposition", SetFilePosition},
    {"status", Status},
    {"deletefile", DeleteFile},
    {"renamefile", RenameFile},
    {"filenameforall", FileNameForall},
    {"IN_filenameforall", PS_RefuseContinuation},
    {"run", Run},
    kEndRun.op,
};

}  // namespace

PsOperatorTable OPFILE_Operators() { return kOperators; }

}  // namespace veltrip
