// The interpreter's side of files: its standard streams, the opening of named files, and the checks
// that every operator makes before it reads or writes. A job reads regular files only in the
// places that the context permits, and writes, deletes and renames only inside its extra directory.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "ps/core/context.h"

namespace veltrip {

void PSFILE_InitStandardFiles(PsiContext& ctx);
void PSFILE_CloseStandardFiles(PsiContext& ctx);

// A string operand as a path; marked UTF-16 becomes UTF-8.
std::string PSFILE_Name(const PsObject& string);

// These raise invalidfileaccess for what is not allowed, and undefinedfilename for what fails.
PsObject PSFILE_Open(PsiContext& ctx, const std::string& name, std::string_view access);
void PSFILE_Delete(PsiContext& ctx, const std::string& name);
void PSFILE_Rename(PsiContext& ctx, const std::string& old_name, const std::string& new_name);
// The program in a file, without its wrappings. For the open document with a page index, that is
// only the selected page.
Ref<FFs> PSIO_OpenRunFile(PsiContext& ctx, const std::string& name);

// Sets the places where the job may read: its document and the files that the host gives it to
// run, the library's resources, the search directory that the host gave (or PSI_PATH), the extra
// directory, and the setting PSIPermittedPaths, a list of directories and files separated by ':'.
void PSFILE_PermitReading(PsiContext& ctx, std::span<const std::string> host_files);
// A regular file of that name that the job may read, here or on the search path, opened for
// reading; or null.
Ref<FFs> PSFILE_Find(const PsiContext& ctx, const std::string& name);
// Closing a standard stream only flushes it.
void PSFILE_Close(PsiContext& ctx, FFs& stream);

// Both raise ioerror without a stream, and invalidfileaccess for one of the other direction.
// Writing to a closed stream is an ioerror too.
FFs& PSFILE_CheckRead(FFs* stream);
FFs& PSFILE_CheckWrite(FFs* stream);

// Writes to standard output and flushes it.
void PSFILE_WriteStdout(PsiContext& ctx, std::string_view text);

// Offer a file to a driver that takes whole files; true when it has run the file itself.
bool PSFILE_OfferFile(PsiContext& ctx, std::string_view name);
bool PSFILE_OfferExecFile(PsiContext& ctx, FFs* stream);

}  // namespace veltrip
