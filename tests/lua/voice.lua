-- OpencoreCodec as scripts call it: samples in as a table, the shared
-- buffers out as host arrays with their valid counts.
local T = require("testlib")

local samples = {}
for i = 1, 480 do samples[i] = math.floor(6000 * math.sin(2 * math.pi * 300 * (i - 1) / 8000)) end

local ok, image, size = OpencoreCodec.encode(samples, #samples, 7)
T.eq(ok, true, "encode answers")
T.eq(size, 6 + 3 * 32, "three 12.2 kbit/s frames after the magic")
T.eq(image[0], string.byte("#"), "the image starts with the magic")
T.eq(image[6], 7 * 8 + 4, "frame header: type 7, quality bit")

-- The host array goes straight back in; only `size` bytes of it count.
local ok2, pcm, count = OpencoreCodec.decode(image, size)
T.eq(ok2, true, "decode answers")
T.eq(count, 480, "three frames of samples")
local energy = 0
for i = 160, count - 1 do energy = energy + pcm[i] * pcm[i] end
assert(energy / (count - 160) > 1e6, "decoded speech is not silence")

-- A Lua string works as the image too; a frame cut short answers false and nil.
local bytes = {}
for i = 0, size - 2 do bytes[#bytes + 1] = string.char(image[i]) end
local bad, none, zero = OpencoreCodec.decode(table.concat(bytes), size - 1)
T.eq(bad, false, "cut-short frame")
T.eq(none, nil, "no output on failure")
T.eq(zero, 0, "size 0 on failure")

T.eq(select(3, OpencoreCodec.decode("#!AMR\n", 6)), 0, "magic only decodes to nothing")
T.eq((OpencoreCodec.encode(samples, #samples, 9)), false, "mode out of range")
T.eq(OpencoreCodec.SAMPLE_FRAME_RATE, 8000, "sample rate")
