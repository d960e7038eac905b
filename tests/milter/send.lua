-- Sends message files to a milter, as an MTA would, and prints one line per message with what
-- the milter asked for. Environment: MILTER_SOCKET (unix:PATH), MILTER_MESSAGES (files, one
-- per line in a list file), MILTER_REPEAT (times over the list, default 1), MILTER_PAUSE
-- (seconds between messages, default 0).
local socket = os.getenv("MILTER_SOCKET")
local list = os.getenv("MILTER_MESSAGES")
local repeats = tonumber(os.getenv("MILTER_REPEAT") or "1")
local pause = tonumber(os.getenv("MILTER_PAUSE") or "0")
mt.set_timeout(60)

local function read(path)
    local f = assert(io.open(path, "rb"))
    local text = f:read("a")
    f:close()
    return text
end

local function check(conn, step)
    local reply = mt.getreply(conn)
    if reply ~= SMFIR_CONTINUE then error(step .. " replied " .. string.char(reply)) end
end

-- The header fields (unfolded as sent: continuation lines stay in the value) and the body.
local function split(message)
    local headerEnd = message:find("\r\n\r\n", 1, true)
    local header = message:sub(1, headerEnd + 1)
    local body = message:sub(headerEnd + 4)
    local fields = {}
    for line in header:gmatch("(.-)\r\n") do
        if line:match("^[ \t]") and #fields > 0 then
            fields[#fields].value = fields[#fields].value .. "\n" .. line
        else
            local name, value = line:match("^([^:]+):[ ]?(.*)$")
            fields[#fields + 1] = {name = name, value = value}
        end
    end
    return fields, body
end

local function send(conn, path, n)
    local fields, body = split(read(path))
    mt.macro(conn, SMFIC_MAIL, "i", string.format("Q%05d", n))
    assert(mt.mailfrom(conn, "a@example.org") == nil, "mailfrom")
    check(conn, "mail")
    assert(mt.rcptto(conn, "b@example.net") == nil, "rcptto")
    check(conn, "rcpt")
    for _, field in ipairs(fields) do
        assert(mt.header(conn, field.name, field.value) == nil, "header")
        check(conn, "header")
    end
    assert(mt.eoh(conn) == nil, "eoh")
    check(conn, "eoh")
    -- The protocol carries body chunks below 64 KB.
    for at = 1, #body, 60000 do
        assert(mt.bodystring(conn, body:sub(at, at + 59999)) == nil, "body")
        check(conn, "body")
    end
    assert(mt.eom(conn) == nil, "eom")
    local reply = string.char(mt.getreply(conn))
    local verdict = mt.getheader(conn, "X-Zorvane-Image-Spam", 0) or "-"
    local score = mt.getheader(conn, "X-Zorvane-Image-Spam-Score", 0) or "-"
    -- "y": a reply code of the milter's own (reject or tempfail, which its log line names).
    mt.echo(string.format("%s\treply=%s deleted=%s quarantine=%s score=%s\t%s", path,
                          reply, tostring(mt.eom_check(conn, MT_HDRDELETE)),
                          tostring(mt.eom_check(conn, MT_QUARANTINE)), score, verdict))
end

local paths = {}
for line in io.lines(list) do paths[#paths + 1] = line end
local conn = mt.connect(socket, 50, 0.1)
if conn == nil then error("cannot connect to " .. socket) end
assert(mt.conninfo(conn, "localhost", "127.0.0.1") == nil, "conninfo")
check(conn, "connect")
assert(mt.helo(conn, "client.example.org") == nil, "helo")
local n = 0
for _ = 1, repeats do
    for _, path in ipairs(paths) do
        n = n + 1
        send(conn, path, n)
        if pause > 0 then mt.sleep(pause) end
    end
end
mt.disconnect(conn)
