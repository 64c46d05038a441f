-- A record of what the lobby received, packed with a background gzip job
-- and written to the data folder, so a later session could send it home.
SessionRecord = class("SessionRecord")

function SessionRecord:ctor(account)
    self.entries = {}
    self.account = account
end

function SessionRecord:Add(kind, name, content)
    self.entries[#self.entries + 1] = { kind = kind, name = name, content = content }
end

-- Runs inside a coroutine: waits on the compression job.
function SessionRecord:Pack()
    local text = cjson.encode({ player = self.account.name, entries = self.entries })
    local job = GZipCompresser.Instance:CompressAsync(text)
    bind.await(job)
    if job.error ~= nil and job.error ~= "" then
        Log.Fail("record", "compression failed: %s", job.error)
        return
    end
    local packed = job.Current
    local back = GZipDecompresser.Instance:Decompress(packed)
    Log.Step("record", "session record packed: %d bytes to %d (gzip job), unpacked again %s",
             #text, #packed, back == text and "identical" or "DIFFERENT")
end
