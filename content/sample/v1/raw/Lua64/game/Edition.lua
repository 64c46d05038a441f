-- What this content version brings; a patch replaces this file.
GameVersion = "1"
-- Scenes the lobby is built from: the first replaces the login screen, the
-- others are added to it.
LobbyScenes = { "LobbyScreen" }
