on mouseUp
  put "The great lamp of the lighthouse. It is still warm!" into field "note"
end
