#pragma once
#include <memory>
#include <vector>

#include "host/BaseInfo.h"
#include "host/Stream.h"

// The byte form of item template files ("*.Data"): the record count (IntToStream), then
// every record in its stream form.

// Reads the count and the records from the stream's position into `records` (appended,
// detached, state "read from a file"). A count of 0 or less reads nothing. When the data
// ends before a record is complete, EStreamError is raised after the records read so far
// were appended; nothing is ever allocated for what the file merely claims.
void ReadTemplateRecords(TMemoryStream& stream, std::vector<std::unique_ptr<TBaseInfo>>& records);

// Writes the count and the records at the stream's position.
void WriteTemplateRecords(TMemoryStream& stream, const std::vector<const TBaseInfo*>& records);
