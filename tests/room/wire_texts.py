"""The program's wire texts in GBK, for the room's raw peers (soak_peer.py, intruder_peer.py), which
speak the open protocol byte for byte."""

PORT = 18257
MESSAGE_HEAD = "【[&zorvi消息头&]】".encode("gbk")
TEXT_HEAD = "【[&zorvi文本消息头&]】".encode("gbk")
INNER_SEP = "【[&zorvi文本消息内分割&]】".encode("gbk")
TEXT_TAIL = "【[&zorvi文本消息尾&]】".encode("gbk")
MESSAGE_TAIL = "【[&zorvi消息尾&]】".encode("gbk")
MESSAGE_SEP = "【[&zorvi文本消息分割&]】".encode("gbk")
PROFILE_REQUEST = "已连接至服务器，请反馈你的配置信息".encode("gbk")
KIND_INPUT = "【[&zorvi键鼠参数标识&]】".encode("gbk")
KIND_PROFILE = "【[&zorvi本机系统数据标识&]】".encode("gbk")
KIND_TEXT = "【[&zorvi正常文本消息&]】".encode("gbk")
INPUT_FIELD_SEP = "【[&zorvi键鼠参数数据分割&]】".encode("gbk")
PROFILE_FIELD_SEP = "【[&zorvi本机系统数据内分割&]】".encode("gbk")
LABEL_X = "zorvi键鼠控制-鼠标水平位置：".encode("gbk")
LABEL_Y = "zorvi键鼠控制-鼠标垂直位置：".encode("gbk")
LABEL_STATE = "zorvi键鼠控制-按键状态：".encode("gbk")
SCAN_PREFIX = "zorvi局域网扫描：".encode("gbk")
