-- Entry of the sample game. The shell runs this file, then calls Main().
-- From here on the scripts own the flow: a login procedure, then the lobby.
require "game.class"
require "game.Log"
require "game.EVTM"
require "game.LanModel"
require "game.ProcLogin"
require "game.ProcLobby"
require "game.Edition"

function Main()
    math.randomseed(os.time())
    Log.Step("main", "scripts started (content version %s, bundle id %s)", GameVersion, tostring(BundleID))
    -- The shell's loading screen stays up until the game takes the screen over.
    local loading = SceneObject.Find("init/ScreenCanvas2D/Loading/LoadingBg")
    if loading ~= nil then Object.Destroy(loading) end
    LanModel.Load()
    Log.Step("main", "language table loaded: %s", LanModel.GetTextByID(100001))
    EVTM.AddListener("game_state", function(state)
        Log.Step("event", "game_state -> %s", tostring(state))
    end)
    AppFacade.gameManager:ChangeState("ProcLogin", { "LoginScreen" })
end

function CSCall_OnApplicationQuit()
    Log.Step("main", "application quit")
end
