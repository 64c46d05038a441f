package com.game.utils;

import com.cellars.engine.PlayerActivity;

public final class PackageUtil {
    public static String installed = "com.example.other";

    private PackageUtil() {}

    public static boolean checkPackageInstalled(PlayerActivity activity, String packageName) {
        return installed.equals(packageName);
    }
}
