package com.game.framework;

import com.cellars.device.Device;
import com.cellars.engine.PlayerActivity;

public final class MobilerLuaHelper {
    public static String language = "pt-BR";
    public static boolean notch = true;

    private MobilerLuaHelper() {}

    public static void init(PlayerActivity activity) { Device.record("MobilerLuaHelper.init"); }
    public static void quitGame() { Device.record("MobilerLuaHelper.quitGame"); }
    public static String getLocalLanguage() { return language; }
    public static void showContact(String destination, String title, String content) {
        Device.record("MobilerLuaHelper.showContact(" + destination + ", " + title + ", " + content + ")");
    }
    public static boolean isLiuhai() {
        Device.record("MobilerLuaHelper.isLiuhai");
        return notch;
    }
    public static String getAppVersion() { return "3.2.1"; }
}
