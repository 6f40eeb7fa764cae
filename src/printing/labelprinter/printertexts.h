/*
 * Builds the Chinese sentences the program shows about a label printer job. A destination is first
 * named by queueName, deviceName or networkName, and that name goes into a sentence about
 * connecting, sending, stalling or a dropped connection. The reason functions below make texts
 * that fit the reason argument of cannotConnect and sendFailed. Every function is inline and only
 * fills its arguments into a fixed string, so nothing keeps state.
 */
#pragma once

#include <QString>

// What the program says about a label printer it sends a job to: each sentence names the
// printer as the user set it up, and says why.
namespace kelvaro::printertexts {

// How a destination is named in a sentence.
inline QString queueName(const QString& queue) { return QStringLiteral("打印队列 %1").arg(queue); }
inline QString deviceName(const QString& path) { return QStringLiteral("设备 %1").arg(path); }
inline QString networkName(const QString& address) { return QStringLiteral("网络打印机 %1").arg(address); }

// Both arguments go into one arg() call, so a '%' in the printer name is not read again as a
// placeholder for the reason.
inline QString cannotConnect(const QString& printer, const QString& reason)
{
    return QStringLiteral("无法连接打印机“%1”：%2").arg(printer, reason);
}
inline QString sendFailed(const QString& printer, const QString& reason)
{
    return QStringLiteral("向打印机“%1”发送数据失败，标签没有全部打印：%2").arg(printer, reason);
}
// The int overload writes the seconds in decimal, so 30 reads "30 秒".
inline QString stalled(const QString& printer, int seconds)
{
    return QStringLiteral("打印机“%1”已有 %2 秒不接收数据，打印已停止。请检查打印机是否缺纸、卡纸、开盖或过热！")
        .arg(printer)
        .arg(seconds);
}
inline QString closedMidJob(const QString& printer)
{
    return QStringLiteral("打印机“%1”在打印过程中断开了连接，标签没有全部打印，请检查打印机！").arg(printer);
}

// The reasons.
inline QString noDestination() { return QStringLiteral("没有设置打印机的位置，请在“打印机设置”中填写"); }
inline QString badAddress()
{
    // The example is the form the user should type, host then port after a colon.
    return QStringLiteral("地址应写成“主机:端口”，例如 192.168.1.100:9100");
}
inline QString connectTimedOut(int seconds) { return QStringLiteral("%1 秒内没有连上").arg(seconds); }
inline QString connectionRefused() { return QStringLiteral("对方拒绝连接，请检查地址、端口和打印机是否开机"); }
inline QString hostNotFound() { return QStringLiteral("找不到这个主机名"); }
inline QString networkUnreachable() { return QStringLiteral("网络不通"); }
inline QString notADevice() { return QStringLiteral("这不是打印机设备，也不是普通文件"); }
// The argument is shown in parentheses after the advice.
inline QString noSuchDevice(const QString& system)
{
    return QStringLiteral("找不到该设备，请检查打印机是否已连接并开机（%1）").arg(system);
}
inline QString noPermission(const QString& system)
{
    return QStringLiteral("没有使用该设备的权限（%1）").arg(system);
}
inline QString schedulerUnreachable() { return QStringLiteral("无法连接系统的打印服务"); }
inline QString queueRefused(const QString& scheduler) { return QStringLiteral("打印服务拒绝了任务（%1）").arg(scheduler); }

} // namespace kelvaro::printertexts
