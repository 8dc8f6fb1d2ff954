#ifndef APOYO_PROCESO_H
#define APOYO_PROCESO_H

#include <sys/types.h>

#include <chrono>
#include <string>

// A child process with pipes on its standard streams; tests drive it through Programa.
class Proceso {
 public:
  // Starts binario in directorio (empty: the current one).
  explicit Proceso(const std::string& binario, const std::string& directorio = "");
  ~Proceso();
  Proceso(const Proceso&) = delete;
  Proceso& operator=(const Proceso&) = delete;

  void escribe(const std::string& texto);
  void cierra_entrada();
  // Bytes written to standard input that the process has not read yet.
  int sin_leer() const;
  // Reads standard output until it holds texto after desde; false when the time runs out
  // or the process closed its output first.
  bool espera_salida(const std::string& texto, std::size_t desde = 0,
                     std::chrono::seconds limite = std::chrono::seconds(60));
  // Closes standard input, reads everything until the process ends and returns its exit status
  // (-1 when it did not end in time and was killed).
  int termina(std::chrono::seconds limite = std::chrono::seconds(60));

  const std::string& salida() const { return out; }
  pid_t obtiene_pid() const { return pid; }
  const std::string& errores() const { return err; }

 private:
  bool lee(int espera_ms);

  pid_t pid = -1;
  int fd_in = -1, fd_out = -1, fd_err = -1;
  std::string out, err;
};

// A fresh temporary directory, removed with everything in it when the object goes.
class DirectorioTemporal {
 public:
  DirectorioTemporal();
  ~DirectorioTemporal();
  const std::string& ruta() const { return camino; }

 private:
  std::string camino;
};

#endif
