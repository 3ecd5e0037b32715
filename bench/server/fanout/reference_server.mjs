// The fan-out benchmark's room relay on the reference Node server (socket.io 4.7.5), the same
// events as fanout_server.cpp.   node reference_server.mjs PORT   (prints "listening on PORT")
import { createServer } from "node:http";
import { Server } from "socket.io";

const httpServer = createServer();
const io = new Server(httpServer, { cors: { origin: "*" } });
io.on("connection", (socket) => {
  socket.on("join", (room, ack) => {
    if (typeof room === "string") socket.join(room);
    if (typeof ack === "function") ack();
  });
  socket.on("fanout", (room, ...args) => {
    if (typeof room === "string") io.to(room).emit("msg", ...args);
  });
});
httpServer.listen(Number(process.argv[2] ?? 0), "127.0.0.1", () => {
  console.log(`listening on ${httpServer.address().port}`);
});
for (const sig of ["SIGINT", "SIGTERM"]) process.on(sig, () => process.exit(0));
